#pragma once

#include "editor/IControlsQM.h"
#include "kit/IGraphicsLinux.h"
#include "kit/IGraphicsOverlays.h"
#include "tests/support/HostRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The plug-in's own editor: the make-graphics and layout functions the constructor installs,
// opened the kit's way (OpenEditor, headless). The contexts read the bitmaps and fonts the build
// drew and shipped (TALVO_RESOURCES_DIR); each one records the addresses it would open and the
// message boxes it would show instead of starting anything.
//
//   PlugEditorRig rig;                       // editor open at the plug-in's GUI scale
//   rig.ClickMenuButton();                   // the plug-in menu is shown
//   rig.Choose("Tooltips");                  // a click on the item with that text
//   rig.plug.mCalls, rig.host.Params(), rig.plug.mOpened, rig.plug.mBoxes ...
class PlugEditorTALVO : public CountingTALVO
{
public:
  struct Box
  {
    std::string text;
    std::string caption;
  };

  iplug::IGraphics* CreateGraphics() override
  {
    iplug::IGraphics* ui = CountingTALVO::CreateGraphics();
    mMade.push_back(ui);
    if (ui)
    {
      ui->SetResourcePath(TALVO_RESOURCES_DIR);
      ui->SetOpenURLFunc(
          [this](const char* url)
          {
            mOpened.push_back(url);
            return true;
          });
      ui->SetMessageBoxFunc(
          [this](const char* text, const char* caption)
          {
            mBoxes.push_back({text, caption});
            if (mOnBox)
              mOnBox();
          });
    }
    return ui;
  }
  void LayoutUI(iplug::IGraphics* ui) override
  {
    mLaidOut.push_back(ui);
    CountingTALVO::LayoutUI(ui);
  }

  std::vector<iplug::IGraphics*> mMade;
  std::vector<iplug::IGraphics*> mLaidOut;
  std::vector<std::string> mOpened;
  std::vector<Box> mBoxes;
  std::function<void()> mOnBox; // runs inside each message box
};

class PlugEditorRig
{
public:
  PlugEditorRig() : host(plug) { Open(); }

  void Open()
  {
    ui = static_cast<iplug::IGraphicsLinux*>(plug.OpenEditor());
    menu = ui ? dynamic_cast<IBInfoMenuQM*>(ui->GetControlWithTag(kCtrlTagInfoMenu)) : nullptr;
  }
  void Close()
  {
    plug.CloseEditor();
    ui = nullptr;
    menu = nullptr;
  }

  iplug::IPopupMenuControl* Popup() const { return ui->GetPopupMenuControl(); }
  bool MenuShown() const { return Popup() && Popup()->IsShown(); }

  // A click on the plug-in menu button, as the pointer makes it (over, down, up).
  void ClickMenuButton(const iplug::IMouseMod& mod = iplug::IMouseMod(true, false))
  {
    // A layout without the button fails the test here instead of crashing it.
    ASSERT_NE(menu, nullptr) << "the layout attached no plug-in menu button";
    const iplug::IRECT r = menu->GetRECT();
    ui->OnMouseOver(r.MW(), r.MH(), iplug::IMouseMod());
    ui->OnMouseDown(r.MW(), r.MH(), mod);
    ui->OnMouseUp(r.MW(), r.MH(), mod);
  }

  // A click on the shown menu's item with text; a submenu's item opens its submenu. False when no
  // such item is shown.
  bool Choose(const char* text)
  {
    iplug::IRECT item;
    if (!Popup() || !Popup()->FindItem(text, item))
      return false;
    ui->OnMouseOver(item.MW(), item.MH(), iplug::IMouseMod());
    ui->OnMouseDown(item.MW(), item.MH(), iplug::IMouseMod(true, false));
    ui->OnMouseUp(item.MW(), item.MH(), iplug::IMouseMod(true, false));
    return true;
  }

  // The shown menu's items (texts) in a panel, from the top.
  std::vector<std::string> ItemTexts(const iplug::IPopupMenu& m) const
  {
    std::vector<std::string> texts;
    for (int i = 0; i < m.NItems(); ++i)
      texts.push_back(m.GetItem(i)->GetText());
    return texts;
  }

  // The commands and parameters the handler got since the last Clear, and the host's notices.
  void Clear()
  {
    plug.mCalls.clear();
    host.Clear();
    plug.mOpened.clear();
    plug.mBoxes.clear();
  }

  PlugEditorTALVO plug;
  HostRecorder host;
  iplug::IGraphicsLinux* ui = nullptr;
  IBInfoMenuQM* menu = nullptr; // null when the editor has no plug-in menu button: assert before use
};
