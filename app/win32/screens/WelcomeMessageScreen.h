// The message screen (welcome, confirmations, renamed, PIN changed, inactive token): its model's
// headline, text, error line and one or two buttons.
#pragma once

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class WelcomeMessageScreen : public Win32Screen {
 public:
  explicit WelcomeMessageScreen(HWND navigation, HWND parent = nullptr);

  void ShowChildDialog(bool show) override;
  bool onEscape() override;

 protected:
  void refresh() override;
  bool OnCommand(int id, int notification) override;
  int initialFocus() const override;

 private:
  unsigned m_focusRequestDrawn = 0;
};

}  // namespace ov::app::win32
