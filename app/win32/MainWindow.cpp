/*
 * Builds the main dialog from its template, draws its title band and creates each screen only when
 * the router first asks for it. The router drives the window through the RouterView methods.
 * Window messages reach the object through DialogProc, which finds it in DWLP_USER. Keyboard
 * messages from the loop go through preTranslate before IsDialogMessage. Made screens live in
 * m_screens, keyed by continue code and placed over the placeholder control. The window also
 * remembers focus across deactivation and tells every made screen about clipboard changes.
 */
#include "app/win32/MainWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "app/core/AppLog.h"
#include "app/core/LibrarySession.h"
#include "app/core/Navigation.h"
#include "app/core/SharedValues.h"
#include "app/win32/Icons.h"
#include "app/win32/Look.h"
#include "app/win32/MessageBoxes.h"
#include "app/win32/resource.h"
#include "app/win32/screens/ActivationCodeScreen.h"
#include "app/win32/screens/AutoEnrollmentScreen.h"
#include "app/win32/screens/EnrollmentScreen.h"
#include "app/win32/screens/PairScreen.h"
#include "app/win32/screens/PinOperationScreen.h"
#include "app/win32/screens/SideBarScreen.h"
#include "app/win32/screens/TokenInformationScreen.h"
#include "app/win32/screens/TokenListScreen.h"
#include "app/win32/screens/TokenNameOperationScreen.h"
#include "app/win32/screens/WelcomeMessageScreen.h"
#include "frontend/WipeBytes.h"
#include "ov_icon_ids.h"

namespace ov::app::win32 {

namespace C = Continue;

namespace {

// Compares case-insensitively with the standard button class; longer class names are cut to 15
// characters and so never match.
bool IsButton(HWND control) {
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  return lstrcmpiW(className, WC_BUTTONW) == 0;
}

}  // namespace

void RegisterMainWindowClass() {
  // The static initialiser runs the lambda once per process, so later calls do not register again.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    // DefDlgProcW together with DLGWINDOWEXTRA makes this a dialog class, with room for the dialog
    // manager's data such as DWLP_USER and DWLP_MSGRESULT.
    windowClass.lpfnWndProc = DefDlgProcW;
    windowClass.cbWndExtra = DLGWINDOWEXTRA;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(OV_ICON_APP));
    // A system colour index plus one is the brush convention; WM_ERASEBKGND paints over it anyway.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kMainWindowClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

// m_router is declared before m_hwnd, so it is built first; its factory reads m_hwnd only when it
// is later called.
MainWindow::MainWindow() : m_router(*this, [this](int owner) { return makeScreen(owner); }) {
  AppLog log("COrvantiDlg::OnInitDialog");
  RegisterMainWindowClass();
  // `this` travels as the init parameter and is stored by DialogProc on WM_INITDIALOG; messages
  // before that get FALSE, the default handling.
  m_hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_MAIN), nullptr,
                              &MainWindow::DialogProc, reinterpret_cast<LPARAM>(this));
  SetWindowTextW(m_hwnd, Wide(Text::Of(WindowState::kStrDefaultTitle)).c_str());
  // Apply makes every push button Primary or Secondary, so Back and Menu are set to their band
  // looks afterwards.
  look::Apply(m_hwnd);
  look::MakeOwnerDrawn(GetDlgItem(m_hwnd, IDC_BACK), look::ButtonLook::Title);
  // The menu button shows three dots; its text is what a screen reader and its tip say.
  look::MakeOwnerDrawn(GetDlgItem(m_hwnd, IDC_MENU), look::ButtonLook::Menu);
  SetDlgItemTextW(m_hwnd, IDC_MENU, Wide(Text::Of(kStrMenu)).c_str());
  look::AddTooltips(m_hwnd);
  // The code screens learn when their code leaves the clipboard, whoever replaced it.
  AddClipboardFormatListener(m_hwnd);
  // The band shows the router's initial state straight away.
  draw(m_router.state());
}

MainWindow::~MainWindow() {
  // The screens go first, while the main window they were placed in still exists.
  m_screens.clear();
  if (m_hwnd != nullptr) {
    RemoveClipboardFormatListener(m_hwnd);
    // Clearing DWLP_USER makes DialogProc answer FALSE to the messages DestroyWindow sends,
    // instead of calling a half-destroyed object.
    SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
    DestroyWindow(m_hwnd);
  }
}

// Screens are made the first time their code comes, so a start builds only what it shows.
ScreenSlot* MainWindow::makeScreen(int owner) {
  std::unique_ptr<Win32Screen> screen;
  const HWND navigation = m_hwnd;
  // The factories copy the window handle rather than capturing `this`.
  auto sideBar = [navigation](HWND pair) -> std::unique_ptr<Win32Screen> {
    return std::make_unique<SideBarScreen>(navigation, pair);
  };
  switch (owner) {
    // These codes get a PairScreen; the first factory builds the main screen and sideBar builds
    // the side bar, each given the pair's window.
    case C::kTokenList:
    case Router::kSecondListPair:
      screen = std::make_unique<PairScreen>(
          m_hwnd,
          [navigation](HWND pair) -> std::unique_ptr<Win32Screen> {
            return std::make_unique<TokenListScreen>(navigation, pair);
          },
          sideBar);
      break;
    case C::kPasscode:
      screen = std::make_unique<PairScreen>(
          m_hwnd,
          [navigation](HWND pair) -> std::unique_ptr<Win32Screen> {
            return std::make_unique<ActivationCodeScreen>(navigation, pair);
          },
          sideBar);
      break;
    case C::kInactiveToken:
      screen = std::make_unique<PairScreen>(
          m_hwnd,
          [navigation](HWND pair) -> std::unique_ptr<Win32Screen> {
            return std::make_unique<WelcomeMessageScreen>(navigation, pair);
          },
          sideBar);
      break;
    // The same screen type as kPasscode, but on its own without the side bar.
    case C::kActivationCode:
      screen = std::make_unique<ActivationCodeScreen>(m_hwnd);
      break;
    case C::kPolicyString:
    case C::kSetPin:
    case C::kConfirmSetPin:
    case C::kPortalUrl:
    case C::kChangePinCurrent:
    case C::kRenamePin:
    case C::kChangePinNew:
    case C::kChangePinConfirm:
    case C::kChallenge:
    case C::kTokenPin:
      screen = std::make_unique<PinOperationScreen>(m_hwnd);
      break;
    case C::kWelcome:
    case C::kRenamed:
    case C::kDeactivateConfirm:
    case C::kDeleteConfirm:
    case C::kPinChanged:
      screen = std::make_unique<WelcomeMessageScreen>(m_hwnd);
      break;
    case C::kEnrollmentMethod:
      screen = std::make_unique<EnrollmentScreen>(m_hwnd);
      break;
    case C::kTokenName:
      screen = std::make_unique<TokenNameOperationScreen>(m_hwnd);
      break;
    case C::kCredentials:
    case C::kSoftPin:
    case C::kSoftPinConfirm:
      screen = std::make_unique<AutoEnrollmentScreen>(m_hwnd);
      break;
    case C::kApplicationInfo:
    case C::kTokenInfo:
    case C::kInactiveTokenInfo:
      screen = std::make_unique<TokenInformationScreen>(m_hwnd);
      break;
    default:
      // screenFor passes this null on to its callers.
      return nullptr;  // not yet built in this view
  }
  // Over the placeholder and right after it in the tab order: Back, the screen, then the menu.
  HWND placeholder = GetDlgItem(m_hwnd, IDC_PLACEHOLDER);
  RECT area{};
  GetWindowRect(placeholder, &area);
  // Two POINTs convert the placeholder's screen rectangle to client coordinates. For example,
  // (300,200)-(700,500) in a window whose client origin is at (250,150) becomes (50,50)-(450,350).
  MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&area), 2);
  // The placeholder is passed as well, so the screen can take its place in the tab order.
  screen->place(area, placeholder);
  // The raw pointer is taken before the move empties `screen`; the map owns the screen from then
  // on.
  Win32Screen* made = screen.get();
  m_screens[owner] = std::move(screen);
  return made;
}

RECT MainWindow::bandRect() const {
  // Only the height follows dialog units. With base units of 8 by 16 pixels, 30 vertical units
  // become 30*16/8 = 60 pixels.
  RECT band{0, 0, 210, 30};
  MapDialogRect(m_hwnd, &band);
  RECT client{};
  GetClientRect(m_hwnd, &client);
  // The band always spans the whole client width, whatever the 210 units map to.
  band.right = client.right;
  return band;
}

void MainWindow::draw(const WindowState& state) {
  HWND back = GetDlgItem(m_hwnd, IDC_BACK);
  ShowWindow(back, state.backVisible ? SW_SHOW : SW_HIDE);
  SetWindowTextW(back, Wide(Text::Of(state.backText())).c_str());
  ShowWindow(GetDlgItem(m_hwnd, IDC_INDICATOR_A), state.indicatorA ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(m_hwnd, IDC_INDICATOR_B), state.indicatorB ? SW_SHOW : SW_HIDE);
  // The indicators are drawn as icons, so these texts are not painted.
  SetDlgItemTextW(m_hwnd, IDC_INDICATOR_A, Wide(Text::Of(129)).c_str());
  SetDlgItemTextW(m_hwnd, IDC_INDICATOR_B, Wide(Text::Of(180)).c_str());
  SetDlgItemTextW(m_hwnd, IDC_TITLE, Wide(state.title).c_str());
  const RECT band = bandRect();
  // RDW_ERASE brings the band image back through WM_ERASEBKGND. RDW_ALLCHILDREN repaints the
  // band's controls, which draw the band behind themselves.
  RedrawWindow(m_hwnd, &band, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// The band rectangle is shifted by the control's origin, so the matching slice of the image lands
// in the control. For example, band (0,0)-(800,60) and control (100,10)-(140,40) give
// (-100,-10)-(700,50), clipped to (0,0)-(40,30).
void MainWindow::paintBandBehind(HDC dc, HWND control) const {
  RECT where{};
  GetWindowRect(control, &where);
  MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&where), 2);
  const RECT band = bandRect();
  // In the control's own coordinates.
  const RECT whole{band.left - where.left, band.top - where.top, band.right - where.left,
                   band.bottom - where.top};
  DrawPngPart(dc, BandImage(), whole,
              RECT{0, 0, where.right - where.left, where.bottom - where.top});
}

bool MainWindow::drawItem(const DRAWITEMSTRUCT& item) {
  // Every owner-drawn child of this window first gets the band under it, so transparent text and
  // icons sit on the band.
  paintBandBehind(item.hDC, item.hwndItem);
  if (item.CtlType == ODT_BUTTON) return look::DrawButton(item);
  const RECT& box = item.rcItem;
  switch (item.CtlID) {
    case IDC_INDICATOR_A:
    case IDC_INDICATOR_B: {
      // The icon fits the shorter side and stays square: a 24 by 20 box draws it at 20.
      const int side = std::min(box.right - box.left, box.bottom - box.top);
      DrawIcon(item.hDC, item.CtlID == IDC_INDICATOR_A ? OV_PNG_INDICATOR_A : OV_PNG_INDICATOR_B,
               box, side);
      return true;
    }
    case IDC_TITLE: {
      const std::wstring title = WindowText(item.hwndItem);
      // Uses the title font for this window's DPI; the old font is put back so the DC is returned
      // as it was given.
      HGDIOBJ old = SelectObject(item.hDC, look::FontsFor(m_hwnd).font(look::Role::Title));
      SetBkMode(item.hDC, TRANSPARENT);
      SetTextColor(item.hDC, look::kWhite);
      RECT area = box;
      DrawTextW(item.hDC, title.c_str(), static_cast<int>(title.size()), &area,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      SelectObject(item.hDC, old);
      return true;
    }
    default:
      return false;
  }
}

void MainWindow::restoreFocus() {
  const HWND left = m_focusWhenInactive;
  // The stored handle is cleared first, so it is tried only once.
  m_focusWhenInactive = nullptr;
  // IsWindowVisible is false for a control on a hidden screen, too.
  if (left != nullptr && IsWindow(left) != FALSE && IsChild(m_hwnd, left) != FALSE &&
      IsWindowVisible(left) != FALSE && IsWindowEnabled(left) != FALSE) {
    SetFocus(left);
  } else if (Win32Screen* active = activeScreen()) {
    active->focusInitial();
  }
}

void MainWindow::focusBack() { SetFocus(GetDlgItem(m_hwnd, IDC_BACK)); }

void MainWindow::showError(const Text& text) {
  // Goes through ShowBox, so a test answerer can reply instead of a person.
  ShowBox(m_hwnd, Wide(text), Wide(Text::Of(205)), MB_OK | MB_ICONERROR);
}

void MainWindow::exitApplication(int code) {
  m_exitCode = code;
  // A set handler replaces ending the message loop; the code is kept for exitCode either way.
  if (m_onExit) {
    m_onExit(code);
  } else {
    PostQuitMessage(code);
  }
}

void MainWindow::handEnrollmentString(std::string_view text) {
  // The portal-address screen keeps the string for when it shows; the token-name screen's
  // Activate then goes straight to it.
  std::wstring enrollment = FromUtf8(text);
  static_cast<PinOperationScreen*>(screenFor(C::kPortalUrl))->setURLEnrollmentString(enrollment);
  static_cast<TokenNameOperationScreen*>(screenFor(C::kTokenName))
      ->setAutoEnrollmentByURLMode(true);
  // Only this wide copy is wiped here; the screens hold what they were given.
  SecretText::Wipe(enrollment);
}

void MainWindow::showAbout() {
  const std::wstring text = Wide(Text::Of(kStrAboutText)) + L"\n\n" + Wide(Text::Of(124)) + L" " +
                            FromUtf8(OV_APP_VERSION) + L"\n" + Wide(Text::Of(123));
  ShowBox(m_hwnd, text, Wide(Text::Of(kStrAbout)), MB_OK | MB_ICONINFORMATION);
}

void MainWindow::showMenu() {
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, IDM_ABOUT, Wide(Text::Of(kStrAbout)).c_str());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, IDM_QUIT, Wide(Text::Of(kStrQuit)).c_str());
  RECT button{};
  GetWindowRect(GetDlgItem(m_hwnd, IDC_MENU), &button);
  // The popup opens under the button's lower-left corner in screen coordinates. The chosen item
  // arrives as WM_COMMAND with IDM_ABOUT or IDM_QUIT.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, button.left, button.bottom, 0, m_hwnd,
                 nullptr);
  // TrackPopupMenu returns only when the menu closes, so the menu can be destroyed here.
  DestroyMenu(menu);
}

bool MainWindow::preTranslate(MSG& message) {
  // Messages for other windows are left to the loop's normal dispatch.
  if (message.hwnd != m_hwnd && !IsChild(m_hwnd, message.hwnd)) return false;
  if (message.message == WM_KEYDOWN) {
    wchar_t className[16] = {};
    GetClassNameW(message.hwnd, className, 16);
    const bool inEdit = lstrcmpiW(className, L"Edit") == 0;
    const bool onMenu = message.hwnd == GetDlgItem(m_hwnd, IDC_MENU);
    // Ctrl+Q quits from every screen, as closing the window does.
    if (message.wParam == 'Q' && GetKeyState(VK_CONTROL) < 0) {
      m_router.close();
      return true;
    }
    switch (message.wParam) {
      case VK_ESCAPE:
        // The router decides first; onMenu tells it whether the focus is on the menu button.
        if (m_router.onKey(Router::Key::Escape, onMenu)) return true;
        break;
      case VK_BACK:
        // In an edit box, Backspace deletes a character instead of navigating.
        if (!inEdit && m_router.onKey(Router::Key::Backspace, onMenu)) return true;
        break;
      case VK_F1:
        if (m_router.onKey(Router::Key::F1, onMenu)) return true;
        break;
      case VK_RETURN:
        if (m_router.onKey(Router::Key::Enter, onMenu)) return true;
        break;
      default:
        break;
    }
    if (Win32Screen* active = activeScreen()) {
      // Only keys from the active screen's own controls are offered to it.
      if (IsChild(active->hwnd(), message.hwnd) && active->onKey(message.hwnd, message.wParam)) {
        return true;
      }
    }
    // The dialog manager does not treat owner-drawn buttons as default buttons, so Enter on them
    // is handled here.
    if (message.wParam == VK_RETURN && look::PressOnEnter(message.hwnd)) return true;
    // Arrows move between buttons; in an edit box or the list they keep their own meaning.
    if (IsButton(message.hwnd)) {
      const bool forward = message.wParam == VK_DOWN || message.wParam == VK_RIGHT;
      if (forward || message.wParam == VK_UP || message.wParam == VK_LEFT) {
        // FALSE asks for the next tab item and TRUE for the previous one.
        if (HWND next = GetNextDlgTabItem(m_hwnd, message.hwnd, forward ? FALSE : TRUE)) {
          SetFocus(next);
        }
        // The arrow counts as used even when there is no next item, so IsDialogMessage does not
        // move the focus as well.
        return true;
      }
    }
  }
  return IsDialogMessageW(m_hwnd, &message) != FALSE;
}

INT_PTR CALLBACK MainWindow::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The MainWindow pointer from CreateDialogParamW is stored here; TRUE lets the dialog manager
    // set the initial focus.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return TRUE;
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return self != nullptr ? self->handle(message, wParam, lParam) : FALSE;
}

INT_PTR MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_OV_NAVIGATE:
      // Both message parameters go to the router as ints.
      m_router.onNavigation(static_cast<int>(wParam), static_cast<int>(lParam));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_BACK:
          // Other notifications from Back, such as focus changes, are swallowed without action.
          if (HIWORD(wParam) == BN_CLICKED) m_router.OnBnClickedBackBtn();
          return TRUE;
        case IDC_MENU:
          if (HIWORD(wParam) == BN_CLICKED) showMenu();
          return TRUE;
        case IDM_ABOUT:
          showAbout();
          return TRUE;
        case IDM_QUIT:
          m_router.close();
          return TRUE;
        // IsDialogMessage sends IDCANCEL for Escape.
        case IDCANCEL:
          // Escape that neither the router nor the screen used: the window stays.
          if (Win32Screen* active = activeScreen()) active->onEscape();
          return TRUE;
        default:
          return FALSE;
      }
    case WM_SETCURSOR:
      // While a screen waits for its worker the pointer says so over the whole window, which
      // still answers (Cancel ends the wait).
      if (Win32Screen* active = activeScreen(); active != nullptr && active->isBusy()) {
        SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
        // A TRUE result tells the dialog manager the cursor is set, so the class's arrow does not
        // replace it.
        SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_ACTIVATE:
      // Taken from the dialog manager, which would put the focus back on the control it had
      // when the window was left even if the screen it is on was hidden meanwhile (an
      // enrollment ending while the user was elsewhere), and on Back when the window is first
      // activated after its screen already chose a control.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        // Only a focus inside this window is remembered.
        m_focusWhenInactive = focus != nullptr && IsChild(m_hwnd, focus) ? focus : nullptr;
      } else if (HIWORD(wParam) == 0) {  // not minimised
        restoreFocus();
      }
      return TRUE;
    case WM_SETFOCUS:
      restoreFocus();
      return TRUE;
    case WM_CLIPBOARDUPDATE:
      // Every made screen is told, hidden ones too, so a code screen notices even while another
      // screen is shown.
      for (auto& [code, screen] : m_screens) screen->onClipboardChanged();
      return TRUE;
    case WM_CLOSE:
      // Closing goes through the router, which decides whether and how the application ends; the
      // window is not destroyed here.
      m_router.close();
      return TRUE;
    case WM_COPYDATA: {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      // Copy-data of any other kind is left unanswered.
      if (data == nullptr || data->dwData != kHandOverData) return FALSE;
      // The byte count bounds the copy, so the data needs no terminating zero.
      std::string text(static_cast<const char*>(data->lpData), data->cbData);
      const bool valid = IsEnrollmentString(text);
      if (IsIconic(m_hwnd)) ShowWindow(m_hwnd, SW_RESTORE);
      SetForegroundWindow(m_hwnd);
      // An invalid string is handed over as empty.
      m_router.handOver(valid ? text : std::string());
      // The local copy is wiped once the router has it.
      frontend::WipeBytes(text.data(), text.size());
      // This is the value the sending process's SendMessage returns.
      SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_ERASEBKGND: {
      auto dc = reinterpret_cast<HDC>(wParam);
      RECT client{};
      GetClientRect(m_hwnd, &client);
      FillRect(dc, &client, look::BrushOf(look::kWhite));
      // The band image goes over the white fill, within the rectangle bandRect computes.
      DrawPng(dc, BandImage(), bandRect());
      SetWindowLongPtrW(m_hwnd, DWLP_MSGRESULT, TRUE);
      return TRUE;
    }
    case WM_DRAWITEM:
      return drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_NOTIFY:
      return look::AnswerTooltip(*reinterpret_cast<NMHDR*>(lParam)) ? TRUE : FALSE;
    case WM_DPICHANGED:
      // Moved to a screen of another scale: the band's fonts for it; the dialog manager scales
      // the template's layout itself.
      look::Apply(m_hwnd);
      // FALSE leaves the rest of the message to the default dialog handling.
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace ov::app::win32
