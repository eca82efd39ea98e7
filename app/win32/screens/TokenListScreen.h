// The list of the user's tokens (a report list view, one row per token: its name as the model
// shows it and the arrow), its rows drawn by the screen in the application's colours with the
// image of a locked or not activated token. A click on a row, or Enter on the current one, opens
// its token.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class TokenListScreen : public Win32Screen {
 public:
  TokenListScreen(HWND navigation, HWND parent);
  ~TokenListScreen() override;

  void ShowChildDialog(bool show) override;
  int initialFocus() const override;

 protected:
  void refresh() override;
  bool OnNotify(const NMHDR& header) override;
  COLORREF background() const override;

 private:
  LRESULT drawRow(NMLVCUSTOMDRAW& draw) const;

  int m_readingDrawn = -1;
  HIMAGELIST m_rowHeight = nullptr;
};

}  // namespace ov::app::win32
