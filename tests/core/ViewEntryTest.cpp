// The main-thread tick and the editor view through both routes into an instance: the factory's
// lookup and the Component Manager dispatcher.

#include "core/AUFactory.h"
#include "kit/IPlugAUView.h"
#include "tests/support/ComponentRequest.h"
#include "tests/support/TestDataHome.h"

#include <gtest/gtest.h>

#include <cstdint>

using iplug::IPlugAUViewMethods;

using talvo_test::Request;
using talvo_test::Word;

// Maps each view selector to its handler, and gives nullptr for selectors outside that set, here
// 63 and 71.
TEST(ViewEntry, TheLookupGivesTheViewHandlers)
{
  struct Case
  {
    int selector;
    TalvoMethod handler;
  };
  const Case cases[] = {
      {kTalvoIdleSelect, reinterpret_cast<TalvoMethod>(&IPlugAUViewMethods::Idle)},
      {kTalvoOpenViewSelect, reinterpret_cast<TalvoMethod>(&IPlugAUViewMethods::OpenView)},
      {kTalvoCloseViewSelect, reinterpret_cast<TalvoMethod>(&IPlugAUViewMethods::CloseView)},
      {kTalvoGetViewSizeSelect, reinterpret_cast<TalvoMethod>(&IPlugAUViewMethods::GetViewSize)},
      {kTalvoViewEventSelect, reinterpret_cast<TalvoMethod>(&IPlugAUViewMethods::ViewEvent)},
      {kTalvoReadViewPixelsSelect, reinterpret_cast<TalvoMethod>(&IPlugAUViewMethods::ReadViewPixels)},
      {kTalvoFindViewMenuItemSelect, reinterpret_cast<TalvoMethod>(&IPlugAUViewMethods::FindViewMenuItem)},
      {63, nullptr},
      {71, nullptr},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(AUFactory::Lookup(c.selector), c.handler);
  }
}

TEST(ViewEntry, TheComponentManagerRouteCarriesTheViewRequests)
{
  void* instance = nullptr;
  // The open request writes the new instance through the pointer it is given; later requests pass
  // that instance.
  TalvoComponentParameters open = Request(kTalvoComponentOpenSelect, Word(&instance));
  ASSERT_EQ(TALVO_Entry(&open, &instance), kTalvoNoErr);
  const auto call = [&](TalvoComponentParameters p) { return TALVO_Entry(&p, instance); };

  for (int selector : {kTalvoIdleSelect, kTalvoOpenViewSelect, kTalvoCloseViewSelect, kTalvoGetViewSizeSelect,
                       kTalvoViewEventSelect, kTalvoReadViewPixelsSelect, kTalvoFindViewMenuItemSelect})
  {
    SCOPED_TRACE(selector);
    // The instance reports, through the can-do request, that it handles each view selector.
    EXPECT_EQ(call(Request(kTalvoComponentCanDoSelect, selector)), 1);
  }

  uint32_t w = 0, h = 0;
  // Without the height pointer, the request is refused; with both pointers, the view opens at 548
  // by 520.
  EXPECT_EQ(call(Request(kTalvoOpenViewSelect, 0, Word(&w))), kTalvoErr_BadComponentParameters);
  ASSERT_EQ(call(Request(kTalvoOpenViewSelect, 0, Word(&w), Word(&h))), kTalvoNoErr);
  EXPECT_EQ(w, 548u);
  EXPECT_EQ(h, 520u);
  w = h = 0;
  ASSERT_EQ(call(Request(kTalvoGetViewSizeSelect, Word(&w), Word(&h))), kTalvoNoErr);
  EXPECT_EQ(w, 548u);
  // GetViewSize without the height pointer is refused in the same way.
  EXPECT_EQ(call(Request(kTalvoGetViewSizeSelect, Word(&w))), kTalvoErr_BadComponentParameters);

  TalvoViewEvent e{};
  e.type = kTalvoViewEvent_MouseMove;
  e.x = 10.0f;
  e.y = 10.0f;
  EXPECT_EQ(call(Request(kTalvoViewEventSelect, Word(&e))), kTalvoNoErr);
  e.type = 99;
  // An unknown event type is refused, and so is a request that carries no event.
  EXPECT_EQ(call(Request(kTalvoViewEventSelect, Word(&e))), kTalvoErr_InvalidViewEvent);
  EXPECT_EQ(call(Request(kTalvoViewEventSelect)), kTalvoErr_BadComponentParameters);

  std::vector<uint32_t> pixels(548 * 520);
  // A buffer of width times height pixels is accepted, while a count of 10 is refused as too
  // small.
  EXPECT_EQ(call(Request(kTalvoReadViewPixelsSelect, Word(pixels.data()), pixels.size(), Word(&w), Word(&h))),
            kTalvoNoErr);
  EXPECT_EQ(call(Request(kTalvoReadViewPixelsSelect, Word(pixels.data()), 10, Word(&w), Word(&h))),
            kTalvoErr_InvalidPropertySize);
  float x = 0, y = 0;
  EXPECT_EQ(call(Request(kTalvoFindViewMenuItemSelect, Word("Tooltips"), Word(&x), Word(&y))),
            kTalvoErr_NoSuchMenuItem);
  EXPECT_EQ(call(Request(kTalvoIdleSelect)), kTalvoNoErr);
  EXPECT_EQ(call(Request(kTalvoCloseViewSelect)), kTalvoNoErr);
  // Once the view is closed, size requests fail with ViewNotOpen.
  EXPECT_EQ(call(Request(kTalvoGetViewSizeSelect, Word(&w), Word(&h))), kTalvoErr_ViewNotOpen);
  EXPECT_EQ(call(Request(kTalvoIdleSelect)), kTalvoNoErr) << "the tick runs with the view closed";

  ASSERT_EQ(call(Request(kTalvoComponentCloseSelect)), kTalvoNoErr);
}

// Closing the component while its view is still open succeeds, with no separate CloseView request.
TEST(ViewEntry, ClosingTheInstanceClosesItsView)
{
  void* instance = nullptr;
  TalvoComponentParameters open = Request(kTalvoComponentOpenSelect, Word(&instance));
  ASSERT_EQ(TALVO_Entry(&open, &instance), kTalvoNoErr);
  uint32_t w = 0, h = 0;
  TalvoComponentParameters openView = Request(kTalvoOpenViewSelect, 0, Word(&w), Word(&h));
  ASSERT_EQ(TALVO_Entry(&openView, instance), kTalvoNoErr);
  TalvoComponentParameters close = Request(kTalvoComponentCloseSelect);
  EXPECT_EQ(TALVO_Entry(&close, instance), kTalvoNoErr);
}
