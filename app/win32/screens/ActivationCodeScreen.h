// The code screen: the activation code of a manual enrollment, or the passcode (beside the side
// bar) with its count-down or its button lock, and Copy. The control holds the code as its window
// text only while the screen shows it.
#pragma once

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class ActivationCodeScreen : public Win32Screen {
 public:
  ActivationCodeScreen(HWND navigation, HWND parent = nullptr);
  ~ActivationCodeScreen() override;

  void ShowChildDialog(bool show) override;
  void DestroyChildDialog() override;
  int initialFocus() const override;
  // Ctrl+C copies the code, wherever the focus is on the screen.
  bool onKey(HWND target, WPARAM virtualKey) override;
  // The note that the code is on the clipboard lasts as long as the code does there.
  void onClipboardChanged() override { refresh(); }

 protected:
  void refresh() override;
  bool OnCommand(int id, int notification) override;
  HBRUSH OnStaticColour(HDC dc, int id) override;

 private:
  void showCode();

  HBRUSH m_codeBackground;
  HFONT m_codeFont = nullptr;
  int m_codeFontSize = 0;
  unsigned m_shownVersion = 0;
};

}  // namespace ov::app::win32
