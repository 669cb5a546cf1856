#pragma once

#include "kit/AUInterface.h"

namespace iplug
{
class IPlugAU;

// The editor view and the main-thread tick as the plug-in interface offers them (see "The
// main-thread tick" and "The editor view" in kit/AUInterface.h): each request checks the
// instance's editor setting, the thread and its arguments, answers a status, and changes nothing
// when it refuses. They never throw.
//
// [main-thread] Every request (the instance's main thread is the one that constructed it); any other
// thread gets kTalvoErr_NotMainThread.
struct IPlugAUView
{
  // The kit's timer tick (IPlugAPIBase::OnTimerTick), with or without an editor.
  static TalvoStatus Idle(IPlugAU& plug);
  static TalvoStatus OpenView(IPlugAU& plug, uint64_t parentWindow, uint32_t* outPixelWidth,
                              uint32_t* outPixelHeight);
  static TalvoStatus CloseView(IPlugAU& plug);
  static TalvoStatus GetViewSize(IPlugAU& plug, uint32_t* outPixelWidth, uint32_t* outPixelHeight);
  static TalvoStatus ViewEvent(IPlugAU& plug, const TalvoViewEvent* event);
  static TalvoStatus ReadViewPixels(IPlugAU& plug, uint32_t* outPixels, uint32_t capacity,
                                    uint32_t* outPixelWidth, uint32_t* outPixelHeight);
  static TalvoStatus FindViewMenuItem(IPlugAU& plug, const char* text, float* outX, float* outY);
};

// The handlers the plug-in interface's lookup returns for the requests above. self is the
// factory's block, with the instance kTalvoInstanceStorageOffset bytes into it; a null self gives
// kTalvoErr_NullPointer and anything thrown inside kTalvoErr_Internal.
// [main-thread] Every handler, as the requests (kTalvoErr_NotMainThread from any other thread).
struct IPlugAUViewMethods
{
  static TalvoStatus Idle(void* self);
  static TalvoStatus OpenView(void* self, uint64_t parentWindow, uint32_t* outPixelWidth,
                              uint32_t* outPixelHeight);
  static TalvoStatus CloseView(void* self);
  static TalvoStatus GetViewSize(void* self, uint32_t* outPixelWidth, uint32_t* outPixelHeight);
  static TalvoStatus ViewEvent(void* self, const TalvoViewEvent* event);
  static TalvoStatus ReadViewPixels(void* self, uint32_t* outPixels, uint32_t capacity,
                                    uint32_t* outPixelWidth, uint32_t* outPixelHeight);
  static TalvoStatus FindViewMenuItem(void* self, const char* text, float* outX, float* outY);
};
} // namespace iplug
