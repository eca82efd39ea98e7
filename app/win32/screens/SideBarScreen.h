// The side bar of buttons beside the token list, the passcode screen and the inactive notice:
// information, add token or rename, change PIN, deactivate and delete. Each button's label is its
// accessible name (the text the Linux view shows as its tooltip).
#pragma once

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class SideBarScreen : public Win32Screen {
 public:
  SideBarScreen(HWND navigation, HWND parent);

  void ShowChildDialog(bool show) override;
  int initialFocus() const override;

 protected:
  void refresh() override;
  COLORREF background() const override;
  bool OnCommand(int id, int notification) override;
};

}  // namespace ov::app::win32
