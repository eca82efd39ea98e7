#include "app/win32/screens/PairScreen.h"

#include "app/win32/resource.h"

namespace ov::app::win32 {

PairScreen::PairScreen(HWND navigation, const Half& first, const Half& second)
    : Win32Screen(navigation, IDD_PAIR, nullptr), m_first(first(hwnd())), m_second(second(hwnd())) {
  // The side bar keeps its width at the right edge; the left half takes the rest.
  RECT pair{}, bar{};
  GetClientRect(hwnd(), &pair);
  GetWindowRect(m_second->hwnd(), &bar);
  const LONG barWidth = bar.right - bar.left;
  m_first->place({0, 0, pair.right - barWidth, pair.bottom});
  m_second->place({pair.right - barWidth, 0, pair.right, pair.bottom});
}

void PairScreen::createScreen(int dialogType, int sideBar) {
  // The halves are set up first, shown inside the still hidden pair, so the timers their set-up
  // starts keep running.
  m_first->createScreen(dialogType, 0);
  m_second->createScreen(sideBar, 0);
  Win32Screen::createScreen(dialogType, sideBar);
}

void PairScreen::ShowChildDialog(bool show) {
  Win32Screen::ShowChildDialog(show);
  m_first->ShowChildDialog(show);
  m_second->ShowChildDialog(show);
  if (show) focusInitial();
}

void PairScreen::DestroyChildDialog() {
  m_first->DestroyChildDialog();
  m_second->DestroyChildDialog();
  Win32Screen::DestroyChildDialog();
}

void PairScreen::focusInitial() {
  if (m_first->initialFocus() != 0) {
    m_first->focusInitial();
  } else {
    m_second->focusInitial();
  }
}

}  // namespace ov::app::win32
