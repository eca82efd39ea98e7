// Two screens shown side by side as one (the token list, the passcode screen or the inactive
// notice on the left, the side bar on the right): showing, hiding and destroying the pair does the
// same to both halves, which are children of the pair's own dialog.
#pragma once

#include <functional>
#include <memory>

#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

class PairScreen : public Win32Screen {
 public:
  // Makes the halves with the pair's dialog as their parent.
  using Half = std::function<std::unique_ptr<Win32Screen>(HWND pair)>;
  PairScreen(HWND navigation, const Half& first, const Half& second);

  Win32Screen& first() const { return *m_first; }
  Win32Screen& second() const { return *m_second; }

  // The left half takes the variant, the right half the side bar's type.
  void createScreen(int dialogType, int sideBar) override;
  void ShowChildDialog(bool show) override;
  void DestroyChildDialog() override;
  void focusInitial() override;
  bool onEscape() override { return m_first->onEscape(); }
  void onClipboardChanged() override {
    m_first->onClipboardChanged();
    m_second->onClipboardChanged();
  }
  bool onKey(HWND target, WPARAM virtualKey) override {
    return m_first->onKey(target, virtualKey) || m_second->onKey(target, virtualKey);
  }

 private:
  std::unique_ptr<Win32Screen> m_first;
  std::unique_ptr<Win32Screen> m_second;
};

}  // namespace ov::app::win32
