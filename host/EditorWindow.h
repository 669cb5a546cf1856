#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The top-level window `talvo editor` puts the plug-in's view in: an X11 window on the display
// $DISPLAY names, titled "TALVO", of the view's size (the person cannot resize it; the view
// rescales itself), that asks the window manager for its close message (WM_DELETE_WINDOW).
//
// Main thread only.
class IEditorWindow
{
public:
  IEditorWindow();
  ~IEditorWindow();
  IEditorWindow(const IEditorWindow&) = delete;
  IEditorWindow& operator=(const IEditorWindow&) = delete;

  // Connects to the display and makes the window, not shown yet. False, with the reason in error,
  // when there is no display.
  bool Create(int width, int height, std::string& error);
  // The window's id, the parent the view opens in.
  uint64_t Id() const;
  // The window's size (and its fixed size hints).
  void SetSize(int width, int height);
  void Show();
  // Waits up to timeoutMs for the window's events and handles them; returns at once when some are
  // already waiting, or when wakeFd (unless -1) becomes readable.
  void Wait(int timeoutMs, int wakeFd = -1);
  // The window manager (or anyone acting for it) sent the close message.
  bool CloseRequested() const { return mCloseRequested; }

private:
  struct X11;
  std::unique_ptr<X11> mX;
  bool mCloseRequested = false;
};
