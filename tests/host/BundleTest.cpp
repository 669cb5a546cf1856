// The bundle as a host sees it: its dynamic symbol table and its loading.

#include "host/PluginBundle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#ifndef TALVO_BUNDLE
#error "the bundle tests need the path of the bundle"
#endif

namespace
{
std::string Output(const std::string& command)
{
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    text.append(buffer, n);
  pclose(pipe);
  return text;
}
} // namespace

TEST(Bundle, DynamicSymbolTableHoldsExactlyTheTwoEntryPoints)
{
  std::istringstream lines(Output("nm -D --defined-only '" + std::string(TALVO_BUNDLE) + "'"));
  std::set<std::string> names;
  for (std::string line; std::getline(lines, line);)
  {
    std::istringstream words(line);
    std::string address, type, name;
    words >> address >> type >> name;
    if (!name.empty())
      names.insert(name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"TALVO_Entry", "TALVO_Factory"}));
}

TEST(Bundle, HoldsTheStaticObjectsThatNothingRefersTo)
{
  // Linked whole: the static objects' set-up, which no other code calls, is in the bundle.
  const std::string symbols = Output("nm -C '" + std::string(TALVO_BUNDLE) + "'");
  EXPECT_NE(symbols.find(" InitStaticTables()"), std::string::npos);
}

TEST(Bundle, LoadsAndMakesAnInstanceThroughItsFactory)
{
  IPluginBundle bundle;
  std::string error;
  ASSERT_TRUE(bundle.Load(TALVO_BUNDLE, error)) << error;
  ASSERT_NE(bundle.Factory(), nullptr);
  IPluginInstance instance;
  ASSERT_TRUE(instance.Open(bundle.Factory(), error)) << error;
  TalvoParameterInfo info;
  ASSERT_EQ(instance.GetParameterInfo(2, info), kTalvoNoErr);
  EXPECT_STREQ(info.name, "ByPass Off/On");
}

TEST(Bundle, LoadingSomethingElseSaysWhy)
{
  IPluginBundle bundle;
  std::string error;
  EXPECT_FALSE(bundle.Load("/nonexistent/TALVO.so", error));
  EXPECT_NE(error.find("/nonexistent/TALVO.so"), std::string::npos);
  EXPECT_FALSE(bundle.Load("libm.so.6", error));
  EXPECT_NE(error.find("no TALVO_Factory"), std::string::npos);
}
