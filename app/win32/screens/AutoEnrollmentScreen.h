// The automatic enrollment's questions: user ID and password, or the soft PIN and its
// confirmation with the server's rule; the question that names the server before the first
// connection; and, while the exchange runs on its worker, what it does and a moving bar, with
// Cancel (or Escape, or leaving the screen) to end the wait at once. The worker's outcome comes
// back posted to this screen's window. What the fields hold is wiped from every buffer read here.
#pragma once

#include <string>

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class AutoEnrollmentScreen : public Win32Screen {
 public:
  explicit AutoEnrollmentScreen(HWND navigation);
  ~AutoEnrollmentScreen() override;

  void ShowChildDialog(bool show) override;
  void DestroyChildDialog() override;
  int initialFocus() const override;
  bool onEscape() override;
  // Enter in a field is Continue, while Continue is there.
  bool onKey(HWND target, WPARAM virtualKey) override;

 protected:
  void refresh() override;
  bool OnCommand(int id, int notification) override;

 private:
  int controlId(int control) const;

  bool m_drawnBusy = false;
  int m_drawnFocusRequest = 0;
};

}  // namespace ov::app::win32
