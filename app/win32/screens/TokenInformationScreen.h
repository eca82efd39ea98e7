// The information screen: the application's version and copyright and, for the open token, its
// mode, policy string, level, PIN and serial number, as its model gathered them. Each value is a
// read-only field named by the caption before it, so it can be selected and copied.
#pragma once

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class TokenInformationScreen : public Win32Screen {
 public:
  explicit TokenInformationScreen(HWND navigation);

  int initialFocus() const override;

 protected:
  void refresh() override;
};

}  // namespace ov::app::win32
