/*
 * Exercises the string and pointer-list containers. WDL_String is checked for its never-null empty
 * state, length limits, independent copies and truncating formatting. WDL_PtrList is checked for
 * bounds-checked reads, index lookup and optional deletion of the objects it points to.
 */
#include "kit/WDLPtrList.h"
#include "kit/WDLString.h"

#include <gtest/gtest.h>

#include <string>

TEST(WDLString, EmptyStringIsNeverNull)
{
  WDL_String s;
  ASSERT_NE(s.Get(), nullptr);
  EXPECT_STREQ(s.Get(), "");
  s.Set(nullptr);
  EXPECT_STREQ(s.Get(), "");
  EXPECT_EQ(s.GetLength(), 0);
}

TEST(WDLString, SetAndAppendHonourTheirLimits)
{
  WDL_String s("TALVO_View");
  EXPECT_STREQ(s.Get(), "TALVO_View");
  s.Set("abcdef", 3);
  EXPECT_STREQ(s.Get(), "abc");
  s.Append("xyz", 2);
  EXPECT_STREQ(s.Get(), "abcxy");
  s.Append("!");
  // "abc" plus "xy" plus "!" gives six characters.
  EXPECT_EQ(s.GetLength(), 6);
  s.SetLen(2);
  EXPECT_STREQ(s.Get(), "ab");
  WDL_String copy(s);
  s.Set("changed");
  EXPECT_STREQ(copy.Get(), "ab");
}

TEST(WDLString, FormattingTruncatesAtTheBufferSize)
{
  WDL_String s;
  s.SetFormatted(1024, "v%d.%d.%d", 2, 7, 7);
  EXPECT_STREQ(s.Get(), "v2.7.7");
  s.SetFormatted(5, "%s", "abcdefgh"); // 4 characters and the terminator
  EXPECT_STREQ(s.Get(), "abcd");
  // The limit counts the terminator, so 12345 contributes only "123".
  s.AppendFormatted(4, "%d", 12345);
  EXPECT_STREQ(s.Get(), "abcd123");
  const std::string longText(5000, 'x');
  s.SetFormatted(4096, "%s", longText.c_str());
  // A 4096-byte buffer holds 4095 characters and the terminator.
  EXPECT_EQ(s.GetLength(), 4095);
}

namespace
{
// Raises the counter it points at when destroyed, so a test can count how many items a list
// deleted.
struct Counted
{
  explicit Counted(int* deaths) : mDeaths(deaths) {}
  ~Counted() { ++*mDeaths; }
  int* mDeaths;
};
} // namespace

TEST(WDLPtrList, EmptyWithDeletionDeletesEveryItem)
{
  int deaths = 0;
  WDL_PtrList<Counted> list;
  for (int i = 0; i < 3; ++i)
    ASSERT_NE(list.Add(new Counted(&deaths)), nullptr);
  list.Add(nullptr); // null entries are allowed
  EXPECT_EQ(list.GetSize(), 4);
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_EQ(list.Get(4), nullptr);
  EXPECT_EQ(list.Get(-1), nullptr);
  list.Delete(0, true);
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(list.GetSize(), 3);
  list.Empty(true);
  // Besides the null entry only two objects remain, which brings the count from one to three.
  EXPECT_EQ(deaths, 3);
  EXPECT_EQ(list.GetSize(), 0);
}

TEST(WDLPtrList, CopiesShareTheItemsAndEmptyWithoutDeletionKeepsThem)
{
  int deaths = 0;
  Counted a(&deaths);
  WDL_PtrList<Counted> list;
  list.Add(&a);
  // Copies the pointers, not the objects, so both lists refer to the same a.
  WDL_PtrList<Counted> copy = list;
  list.Empty();
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(copy.Get(0), &a);
  EXPECT_EQ(copy.Find(&a), 0);
  EXPECT_EQ(list.Find(&a), -1);
}
