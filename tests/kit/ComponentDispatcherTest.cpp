// The kit's Component Manager dispatcher (IPlugAU::IPlugAUEntry): open makes the instance with the
// maker it is given, close deletes it, and a maker that fails is answered with a status.

#include "tests/kit/AUInstance.h"

#include <gtest/gtest.h>

#include <new>

using namespace iplug;
using kit_test::DoublingPlug;

TEST(ComponentDispatcher, OpensWithTheMakerPrunesAndDeletesOnClose)
{
  static int made = 0;
  const auto make = [](void* memory) -> IPlugAU*
  {
    EXPECT_EQ(memory, nullptr);
    ++made;
    return new DoublingPlug();
  };
  void* instance = nullptr;
  TalvoComponentParameters open{};
  open.what = kTalvoComponentOpenSelect;
  open.paramCount = 1;
  open.params[0] = 1234;
  ASSERT_EQ(IPlugAU::IPlugAUEntry(&open, &instance, make), kTalvoNoErr);
  ASSERT_EQ(made, 1);
  IPlugAU* plug = static_cast<IPlugAU*>(instance);
  // Three slots, none initialised: all dropped.
  EXPECT_EQ(plug->NPresets(), 0);
  EXPECT_EQ(plug->AUWrapper().GetComponentInstance(), reinterpret_cast<TalvoComponentInstance>(1234));

  TalvoComponentParameters close{};
  close.what = kTalvoComponentCloseSelect;
  DoublingPlug::Destroyed() = 0;
  ASSERT_EQ(IPlugAU::IPlugAUEntry(&close, instance, make), kTalvoNoErr);
  EXPECT_EQ(DoublingPlug::Destroyed(), 1);
}

TEST(ComponentDispatcher, AnswersAFailingMakerWithAStatus)
{
  const auto throwing = [](void*) -> IPlugAU* { throw std::bad_alloc(); };
  const auto nothing = [](void*) -> IPlugAU* { return nullptr; };
  void* instance = reinterpret_cast<void*>(0x1);
  TalvoComponentParameters open{};
  open.what = kTalvoComponentOpenSelect;
  open.paramCount = 1;
  EXPECT_EQ(IPlugAU::IPlugAUEntry(&open, &instance, throwing), kTalvoErr_Internal);
  EXPECT_EQ(IPlugAU::IPlugAUEntry(&open, &instance, nothing), kTalvoErr_Internal);
  EXPECT_EQ(IPlugAU::IPlugAUEntry(&open, &instance, nullptr), kTalvoErr_NullPointer);
  EXPECT_EQ(instance, reinterpret_cast<void*>(0x1));
}
