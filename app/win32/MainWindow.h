// The main window: the router's view. A dialog from its template with the title band the program
// draws (Back or List, the title, the two indicators, the menu button) over the placeholder where
// the screens are shown; each screen a child dialog (DS_CONTROL, WS_EX_CONTROLPARENT) so Tab
// crosses from the band into the screen and back. Navigation messages arrive posted and go to the
// router; the keys the router decides on are given to it before the dialog manager sees them.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/core/Router.h"
#include "app/win32/Win32Screen.h"

namespace ov::app::win32 {

// A second start hands its enrollment string (UTF-8, possibly empty) over in a WM_COPYDATA of
// this kind to the window of this class.
inline constexpr ULONG_PTR kHandOverData = 0x4F56;
inline constexpr wchar_t kMainWindowClass[] = L"OrvantiMainWindow";

class MainWindow : public RouterView {
 public:
  MainWindow();
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND hwnd() const { return m_hwnd; }
  Router& router() { return m_router; }
  // The screen of a continue code (made on first use), or null where this view has none yet.
  Win32Screen* screenFor(int code) { return static_cast<Win32Screen*>(m_router.screenFor(code)); }
  Win32Screen* activeScreen() const { return static_cast<Win32Screen*>(m_router.activeScreen()); }

  void setEnrollmentString(std::string text) { m_router.setEnrollmentString(std::move(text)); }
  void start() { m_router.start(); }
  // What exitApplication does; by default the message loop ends with the code.
  void setExitHandler(std::function<void(int)> handler) { m_onExit = std::move(handler); }
  int exitCode() const { return m_exitCode; }

  // The keys the router decides on (Escape, Backspace outside an edit box, F1), taken before
  // IsDialogMessage; then the dialog manager's keyboard (Tab, arrows, Enter). True when used.
  bool preTranslate(MSG& message);
  void showAbout();

  // RouterView.
  void draw(const WindowState& state) override;
  void focusBack() override;
  void showError(const Text& text) override;
  void exitApplication(int code) override;
  void handEnrollmentString(std::string_view text) override;

 private:
  static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
  INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);
  ScreenSlot* makeScreen(int owner);
  void showMenu();
  RECT bandRect() const;
  // The band's image under `control`, so a control on the band looks drawn on it.
  void paintBandBehind(HDC dc, HWND control) const;
  bool drawItem(const DRAWITEMSTRUCT& item);
  // The focus when the window comes back to the front: the control it left, if that is still
  // shown and usable, else where the active screen starts.
  void restoreFocus();

  Router m_router;
  HWND m_hwnd = nullptr;
  std::map<int, std::unique_ptr<Win32Screen>> m_screens;
  std::function<void(int)> m_onExit;
  int m_exitCode = 0;
  HWND m_focusWhenInactive = nullptr;
};

// Registers the main window's class (once per process).
void RegisterMainWindowClass();

}  // namespace ov::app::win32
