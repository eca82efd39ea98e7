// The one-field screens (a PIN, a new PIN and its confirmation, a challenge, a token's new name,
// the policy string, the portal's address): a headline, the labelled field, a hint, the message
// line and Continue and Cancel. The field's text is handed to the model as it changes and wiped
// from every buffer the view holds.
#pragma once

#include <string_view>

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class PinOperationScreen : public Win32Screen {
 public:
  explicit PinOperationScreen(HWND navigation, HWND parent = nullptr);

  void ShowChildDialog(bool show) override;
  void DestroyChildDialog() override;
  int initialFocus() const override;
  bool onEscape() override;
  bool onKey(HWND target, WPARAM virtualKey) override;
  // An enrollment string handed over at start-up.
  void setURLEnrollmentString(std::wstring_view text);

 protected:
  void refresh() override;
  bool OnCommand(int id, int notification) override;

 private:
  int controlId(int control) const;

  unsigned m_focusRequest = 0;
};

}  // namespace ov::app::win32
