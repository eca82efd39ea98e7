// The list of the user's tokens (a report list view, one row per token: its name as the model
// shows it and the arrow). A click on a row, or Enter on the current one, opens its token.
#pragma once

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class TokenListScreen : public Win32Screen {
 public:
  TokenListScreen(HWND navigation, HWND parent);

  void ShowChildDialog(bool show) override;
  int initialFocus() const override;

 protected:
  void refresh() override;
  bool OnNotify(const NMHDR& header) override;

 private:
  int m_readingDrawn = -1;
};

}  // namespace ov::app::win32
