// The enrollment choice of a new or deactivated token: its model's description, and Automatic,
// Manual and Cancel, the first two held back while an abandoned exchange still holds the library.
#pragma once

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class EnrollmentScreen : public Win32Screen {
 public:
  explicit EnrollmentScreen(HWND navigation);

  void ShowChildDialog(bool show) override;
  int initialFocus() const override;
  bool onEscape() override;

 protected:
  void refresh() override;
  bool OnCommand(int id, int notification) override;
};

}  // namespace ov::app::win32
