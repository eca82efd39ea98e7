// The fixture of the Win32 view's in-process tests: the main window over the real token library
// in a fresh store, the loop turned by the test, every box recorded and answered by the test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "app/win32/MainWindow.h"
#include "app/win32/MessageBoxes.h"

namespace ov::app::win32 {

inline std::wstring Str(int id) { return Wide(Text::Of(id)); }

// The window with its library, every box recorded and answered with `answer`.
class Win32View : public ::testing::Test {
 protected:
  Win32View() {
    m_previous = SetBoxAnswerer([this](const BoxRequest& box) {
      boxes.push_back(box);
      return answer;
    });
    window.setExitHandler([this](int code) { exitCode = code; });
    // Shown and active, as the program's window is: focus and visibility are read back.
    ShowWindow(window.hwnd(), SW_SHOW);
    SetForegroundWindow(window.hwnd());
  }
  ~Win32View() override { SetBoxAnswerer(std::move(m_previous)); }

  // Runs what is posted (navigation, delivered tasks) as the program's loop would.
  void pump() {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (window.preTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  void click(HWND dialog, int id) {
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
    pump();
  }
  void key(HWND target, WPARAM virtualKey) {
    PostMessageW(target, WM_KEYDOWN, virtualKey, 0);
    PostMessageW(target, WM_KEYUP, virtualKey, 0xC0000000);
    pump();
  }
  std::wstring text(HWND dialog, int id) { return WindowText(GetDlgItem(dialog, id)); }
  bool visible(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE; }

  test::CoreEnvironment core;
  std::vector<BoxRequest> boxes;
  int answer = IDOK;
  std::optional<int> exitCode;
  MainWindow window;

 private:
  BoxAnswerer m_previous;
};

}  // namespace ov::app::win32
