// The new token's name: the proposal in the labelled field (selected, so typing replaces it), the
// line that says why a name was refused, and Activate (also Enter in the field), Activate Later
// and Cancel.
#pragma once

#include <string>

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class TokenNameOperationScreen : public Win32Screen {
 public:
  explicit TokenNameOperationScreen(HWND navigation);

  int initialFocus() const override;
  bool onEscape() override;
  bool onKey(HWND target, WPARAM virtualKey) override;
  // The program was started with an enrollment string: Activate goes on to it.
  void setAutoEnrollmentByURLMode(bool byUrl);

 protected:
  void OnInitDialog() override;
  void refresh() override;
  bool OnCommand(int id, int notification) override;

 private:
  // The field's text for a handler of the model.
  std::wstring fieldText() const;

  unsigned m_focusRequestDrawn = 0;
};

}  // namespace ov::app::win32
