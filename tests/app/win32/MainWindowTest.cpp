// The Win32 view in process: the main window is made over the real token library in a fresh store,
// driven by control ID (BM_CLICK, keys through the window's own message handling) and read back.
// Boxes are answered through the view's seam; nothing waits for a person.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Win32ViewTest.h"
#include "app/core/Navigation.h"
#include "app/core/screens/BlackPortionModel.h"
#include "app/core/screens/PinOperationModel.h"
#include "app/win32/Icons.h"
#include "app/win32/MainWindow.h"
#include "app/win32/MessageBoxes.h"
#include "app/win32/SecretClipboard.h"
#include "app/win32/resource.h"
#include "app/win32/screens/PairScreen.h"
#include "ov_icon_ids.h"

namespace ov::app::win32 {
namespace {

TEST_F(Win32View, FirstStartShowsTheWelcomeUnderTheDefaultTitle) {
  ASSERT_EQ(core.initialized, OV_OK);
  window.start();
  pump();
  HWND main = window.hwnd();
  EXPECT_EQ(text(main, IDC_TITLE), Str(WindowState::kStrDefaultTitle));
  // The band draws the router's state: on the welcome, no Back.
  const WindowState& state = window.router().state();
  EXPECT_FALSE(state.backVisible);
  EXPECT_EQ(text(main, IDC_BACK), Str(state.backText()));
  EXPECT_EQ(visible(main, IDC_BACK), state.backVisible);
  EXPECT_EQ(visible(main, IDC_INDICATOR_A), state.indicatorA);
  EXPECT_EQ(visible(main, IDC_INDICATOR_B), state.indicatorB);

  Win32Screen* welcome = window.activeScreen();
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome, window.screenFor(Continue::kWelcome));
  HWND screen = welcome->hwnd();
  EXPECT_TRUE(IsWindowVisible(screen));
  EXPECT_EQ(GetParent(screen), main);
  EXPECT_EQ(text(screen, IDC_HEADLINE), Str(102));
  EXPECT_EQ(text(screen, IDC_TEXT), Str(107));
  EXPECT_EQ(text(screen, IDC_MAIN_BUTTON), Str(106));
  EXPECT_EQ(text(screen, IDC_CANCEL_BUTTON), Str(109));
  EXPECT_TRUE(visible(screen, IDC_CANCEL_BUTTON));
  // The screen sits in the placeholder, under the title band.
  RECT placeholder{}, shown{};
  GetWindowRect(GetDlgItem(main, IDC_PLACEHOLDER), &placeholder);
  GetWindowRect(screen, &shown);
  EXPECT_EQ(shown.top, placeholder.top);
  EXPECT_EQ(shown.left, placeholder.left);
  EXPECT_TRUE(boxes.empty());
}

// Leaving the welcome ends the program with 0; the message is posted, so it arrives after the
// click's handler, never inside it.
TEST_F(Win32View, CancelOnTheWelcomeEndsTheProgram) {
  window.start();
  pump();
  SendMessageW(GetDlgItem(window.activeScreen()->hwnd(), IDC_CANCEL_BUTTON), BM_CLICK, 0, 0);
  EXPECT_FALSE(exitCode.has_value());
  pump();
  EXPECT_EQ(exitCode, std::optional<int>(0));
  EXPECT_TRUE(window.router().finished());
}

TEST_F(Win32View, EscapeOnTheWelcomeEndsTheProgram) {
  window.start();
  pump();
  key(GetDlgItem(window.activeScreen()->hwnd(), IDC_MAIN_BUTTON), VK_ESCAPE);
  EXPECT_EQ(exitCode, std::optional<int>(0));
}

TEST_F(Win32View, AboutNamesTheVersionInItsBox) {
  window.start();
  pump();
  SendMessageW(window.hwnd(), WM_COMMAND, IDM_ABOUT, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, Str(kStrAbout));
  EXPECT_NE(boxes[0].text.find(FromUtf8(OV_APP_VERSION)), std::wstring::npos);
  EXPECT_NE(boxes[0].text.find(Str(kStrAboutText)), std::wstring::npos);
  EXPECT_EQ(boxes[0].owner, window.hwnd());
}

// The name of the token the library has open, or "".
std::string OpenTokenName() {
  OVTokenInfoA info{};
  if (OV_GetTokenInfoA(&info) != OV_OK) return {};
  std::string name = info.m_szTokenName != nullptr ? info.m_szTokenName : "";
  OV_FreeTokenInfoA(&info);
  return name;
}

// With two tokens the list comes first, beside the side bar: a row per token by name (case
// ignored), the bar drawn as its model says, and a click on a row opens that row's token.
TEST_F(Win32View, TokenListShowsTheTokensAndOpensTheClickedOne) {
  test::MakeActivatedToken("beta", test::kEventPolicy);
  test::MakeInstalledToken("Alpha");
  window.start();
  pump();
  for (const auto& [row, opened] : {std::pair{0, "Alpha"}, std::pair{1, "beta"}}) {
    SCOPED_TRACE(opened);
    auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
    ASSERT_NE(pair, nullptr);
    // At start the list's own screen; back from a token, the second list screen.
    if (row == 0) EXPECT_EQ(pair, window.screenFor(Continue::kTokenList));
    HWND list = GetDlgItem(pair->first().hwnd(), IDC_TOKEN_LIST);
    ASSERT_EQ(ListView_GetItemCount(list), 2);
    wchar_t shown[64] = {};
    ListView_GetItemText(list, 0, 0, shown, 64);
    EXPECT_STREQ(shown, L"Alpha");
    ListView_GetItemText(list, 1, 0, shown, 64);
    EXPECT_STREQ(shown, L"beta");
    EXPECT_EQ(WindowText(list), Str(kStrTokenList));
    EXPECT_EQ(GetFocus(), list);

    HWND bar = pair->second().hwnd();
    const auto& model = ModelOf<BlackPortionModel>(pair->second());
    using Control = BlackPortionModel::Control;
    for (const auto& [control, id] : {std::pair{Control::Info, IDC_INFO_BUTTON},
                                      std::pair{Control::AddOrRename, IDC_ADD_RENAME_BUTTON},
                                      std::pair{Control::ChangePin, IDC_CHANGE_PIN_BUTTON},
                                      std::pair{Control::Deactivate, IDC_DEACTIVATE_BUTTON},
                                      std::pair{Control::Delete, IDC_DELETE_BUTTON}}) {
      EXPECT_EQ(visible(bar, id), model.button(control).shown) << id;
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(bar, id)) != FALSE, model.button(control).enabled) << id;
    }
    EXPECT_EQ(text(bar, IDC_ADD_RENAME_BUTTON), Str(104));

    NMITEMACTIVATE click{};
    click.hdr = {list, IDC_TOKEN_LIST, NM_CLICK};
    click.iItem = row;
    SendMessageW(pair->first().hwnd(), WM_NOTIFY, IDC_TOKEN_LIST, reinterpret_cast<LPARAM>(&click));
    pump();
    EXPECT_EQ(OpenTokenName(), opened);
    OV_ReleaseInstance();
    // Back to the list with the title band's List button.
    SendMessageW(GetDlgItem(window.hwnd(), IDC_BACK), BM_CLICK, 0, 0);
    pump();
  }
}

// Coming back to the window, the focus is on the control it left, unless that control's screen
// was hidden meanwhile (the focus then goes where the new screen starts), never on a hidden one.
TEST_F(Win32View, FocusComesBackToTheControlLeftWhileItIsStillShown) {
  test::MakeActivatedToken("beta", test::kEventPolicy);
  test::MakeActivatedToken("gamma", test::kEventPolicy);
  window.start();
  pump();
  auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
  ASSERT_NE(pair, nullptr);
  const HWND list = GetDlgItem(pair->first().hwnd(), IDC_TOKEN_LIST);
  const HWND add = GetDlgItem(pair->second().hwnd(), IDC_ADD_RENAME_BUTTON);
  const auto leaveAndComeBack = [this](const std::function<void()>& meanwhile) {
    SendMessageW(window.hwnd(), WM_ACTIVATE, WA_INACTIVE, 0);
    meanwhile();
    SendMessageW(window.hwnd(), WM_ACTIVATE, WA_ACTIVE, 0);
    pump();
  };

  SetFocus(add);
  leaveAndComeBack([] {});
  EXPECT_EQ(GetFocus(), add);

  SetFocus(list);
  HWND started = nullptr;
  leaveAndComeBack([&] {
    NMITEMACTIVATE click{};
    click.hdr = {list, IDC_TOKEN_LIST, NM_CLICK};
    click.iItem = 0;
    SendMessageW(pair->first().hwnd(), WM_NOTIFY, IDC_TOKEN_LIST, reinterpret_cast<LPARAM>(&click));
    pump();
    started = GetFocus();
  });
  ASSERT_EQ(OpenTokenName(), "beta");
  ASSERT_NE(started, list);
  EXPECT_EQ(GetFocus(), started);
  EXPECT_TRUE(IsWindowVisible(GetFocus()));
  OV_ReleaseInstance();
}

// With one activated token the program opens on its passcode, the one the test computes from the
// token's key; Copy puts that passcode on the clipboard and says so.
TEST_F(Win32View, OneTokenOpensOnItsPasscodeAndCopiesIt) {
  const std::vector<uint8_t> key = test::MakeActivatedToken("Solo", test::kEventPolicy);
  ASSERT_FALSE(key.empty());
  window.start();
  pump();
  auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair, window.screenFor(Continue::kPasscode));
  HWND screen = pair->first().hwnd();
  const std::string expected = test::Hotp(key, 0, 8);
  EXPECT_EQ(text(screen, IDC_CODE), FromUtf8(expected));
  EXPECT_EQ(text(window.hwnd(), IDC_TITLE), L"Solo");
  // An event passcode locks its button for a few seconds.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(screen, IDC_CONTINUE_BUTTON)));
  EXPECT_FALSE(visible(screen, IDC_CLIPBOARD_NOTE));

  click(screen, IDC_COPY_BUTTON);
  EXPECT_EQ(SecretClipboard::text(window.hwnd()), expected);
  EXPECT_TRUE(visible(screen, IDC_CLIPBOARD_NOTE));
  EXPECT_FALSE(text(screen, IDC_CLIPBOARD_NOTE).empty());
  // Someone copies over it: the note goes, as the code is no longer there.
  ASSERT_TRUE(OpenClipboard(window.hwnd()));
  EmptyClipboard();
  CloseClipboard();
  pump();
  EXPECT_FALSE(visible(screen, IDC_CLIPBOARD_NOTE));
}

// Under a time-based count-down a line says that the system does not keep the clock in step; it
// goes at the next tick once the system does.
TEST_F(Win32View, ClockNoteFollowsTheSystem) {
  test::MakeActivatedToken("Time", test::kTimePolicy);
  core.clock.sync = platform::Clock::Sync::NotSynchronized;
  window.start();
  pump();
  auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
  ASSERT_NE(pair, nullptr);
  HWND screen = pair->first().hwnd();
  EXPECT_TRUE(visible(screen, IDC_CLOCK_NOTE));
  EXPECT_EQ(text(screen, IDC_CLOCK_NOTE),
            L"Your computer's clock is not synchronized; time-based passcodes may be refused.");
  core.clock.sync = platform::Clock::Sync::Synchronized;
  SendMessageW(screen, WM_TIMER, TimerId::kButtonState, 0);  // the count-down's next tick
  EXPECT_FALSE(visible(screen, IDC_CLOCK_NOTE));
}

// A token that was never activated opens on the notice that says so, beside the side bar, whose
// buttons are drawn as its model says.
TEST_F(Win32View, InactiveTokenOpensOnItsNoticeBesideTheSideBar) {
  test::MakeInstalledToken("Fresh");
  window.start();
  pump();
  auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair, window.screenFor(Continue::kInactiveToken));
  EXPECT_EQ(text(pair->first().hwnd(), IDC_HEADLINE), Str(187));
  EXPECT_EQ(text(window.hwnd(), IDC_TITLE), L"Fresh");
  const auto& bar = ModelOf<BlackPortionModel>(pair->second());
  using Control = BlackPortionModel::Control;
  EXPECT_EQ(visible(pair->second().hwnd(), IDC_CHANGE_PIN_BUTTON),
            bar.button(Control::ChangePin).shown);
  EXPECT_EQ(visible(pair->second().hwnd(), IDC_DELETE_BUTTON), bar.button(Control::Delete).shown);
}

// A token with a PIN opens on the PIN entry: a wrong PIN typed and sent with Continue stays there
// with the reason on the message line; the right one, sent with Enter in the field, leads to the
// passcode the test computes.
TEST_F(Win32View, PinEntryTakesTypedPinsToThePasscode) {
  const std::vector<uint8_t> otpKey = test::MakeActivatedToken(
      "Guarded", test::Formulate({{"mode", 0}, {"pinlen", 4}, {"pwdlen", 8}}), "1234");
  ASSERT_FALSE(otpKey.empty());
  window.start();
  pump();
  Win32Screen* pin = window.activeScreen();
  ASSERT_NE(pin, nullptr);
  ASSERT_EQ(pin, window.screenFor(Continue::kTokenPin));
  HWND screen = pin->hwnd();
  HWND field = GetDlgItem(screen, IDC_FIELD);
  EXPECT_EQ(GetFocus(), field);
  EXPECT_NE(SendMessageW(field, EM_GETPASSWORDCHAR, 0, 0), 0);  // a PIN is masked
  auto type = [&](const wchar_t* text) {
    SetWindowTextW(field, L"");
    for (const wchar_t* c = text; *c != 0; ++c) PostMessageW(field, WM_CHAR, *c, 0);
    pump();
  };

  type(L"9999");
  EXPECT_EQ(text(screen, IDC_FIELD), L"9999");
  click(screen, IDC_PIN_CONTINUE);
  EXPECT_EQ(window.activeScreen(), pin);
  EXPECT_FALSE(text(screen, IDC_MESSAGE).empty());

  type(L"1234");
  key(field, VK_RETURN);
  auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(text(pair->first().hwnd(), IDC_CODE), FromUtf8(test::Hotp(otpKey, 0, 8)));
  // The PIN screen let go of the PIN.
  EXPECT_EQ(std::wstring(ModelOf<PinOperationModel>(*pin).field().view()), L"");
  EXPECT_EQ(text(screen, IDC_FIELD), L"");
}

// Tab goes through the window's dialog manager: from the list into the side bar's dialog and on
// to the title band's menu button, so no control of the three dialogs is out of the keyboard's
// reach.
TEST_F(Win32View, TabCrossesFromTheScreensIntoTheTitleBand) {
  test::MakeActivatedToken("beta", test::kEventPolicy);
  test::MakeInstalledToken("Alpha");
  window.start();
  pump();
  auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
  ASSERT_NE(pair, nullptr);
  HWND list = GetDlgItem(pair->first().hwnd(), IDC_TOKEN_LIST);
  ASSERT_EQ(GetFocus(), list);
  std::vector<HWND> reached;
  for (int i = 0; i < 8; ++i) {
    key(GetFocus(), VK_TAB);
    reached.push_back(GetFocus());
  }
  auto reaches = [&](HWND control) {
    return std::find(reached.begin(), reached.end(), control) != reached.end();
  };
  EXPECT_EQ(reached.front(), GetDlgItem(pair->second().hwnd(), IDC_INFO_BUTTON));
  EXPECT_TRUE(reaches(GetDlgItem(window.hwnd(), IDC_MENU)));
  EXPECT_TRUE(reaches(list));  // and round again
}

// A task delivered from another thread runs on the window's thread, once the loop turns.
TEST_F(Win32View, DeliveredTasksRunOnTheWindowsThread) {
  window.start();
  pump();
  const DWORD uiThread = GetCurrentThreadId();
  std::atomic<DWORD> ranOn{0};
  std::thread worker(
      [&] { window.activeScreen()->deliver([&] { ranOn = GetCurrentThreadId(); }); });
  worker.join();
  EXPECT_EQ(ranOn.load(), 0u);
  pump();
  EXPECT_EQ(ranOn.load(), uiThread);
}

// The secret is taken off only while the clipboard still holds it: what the user copied since
// stays.
TEST_F(Win32View, ClipboardClearsOnlyItsOwnCopy) {
  SecretClipboard& clipboard = SecretClipboard::Instance();
  HWND owner = window.hwnd();
  clipboard.copySecret(owner, "12345678");
  EXPECT_EQ(SecretClipboard::text(owner), "12345678");
  EXPECT_TRUE(IsClipboardFormatAvailable(
      RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing")));
  EXPECT_TRUE(
      IsClipboardFormatAvailable(RegisterClipboardFormatW(L"CanIncludeInClipboardHistory")));
  clipboard.clearIfOurs();
  EXPECT_EQ(SecretClipboard::text(owner), "");

  clipboard.copySecret(owner, "87654321");
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  const wchar_t mine[] = L"the user's own";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof mine);
  std::memcpy(GlobalLock(block), mine, sizeof mine);
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  clipboard.clearIfOurs();
  EXPECT_EQ(SecretClipboard::text(owner), "the user's own");
  SecretClipboard::clear(owner);
}

// Every icon the build rendered is in the program and decodes at its size: a resource script left
// out of the link, or a PNG WIC cannot read, would leave the side bar and the list without them.
TEST(Win32Icons, EveryRenderedIconDecodesAtItsSize) {
  constexpr int kIcons[] = {OV_PNG_ADD,    OV_PNG_CHANGE_PIN,  OV_PNG_DEACTIVATE,
                            OV_PNG_DELETE, OV_PNG_INDICATOR_A, OV_PNG_INDICATOR_B,
                            OV_PNG_INFO,   OV_PNG_LOCKED,      OV_PNG_NOT_ACTIVATED,
                            OV_PNG_RENAME};
  constexpr int kSizes[] = {OV_PNG_SIZES};
  for (const int icon : kIcons) {
    for (int i = 0; i < OV_PNG_SIZE_COUNT; ++i) {
      const Png png = LoadPng(icon + i);
      ASSERT_TRUE(png.valid()) << icon + i;
      EXPECT_EQ(png.width(), kSizes[i]) << icon + i;
      EXPECT_EQ(png.height(), kSizes[i]) << icon + i;
    }
    // A size between two renderings takes the larger one, so an icon is never scaled up.
    EXPECT_EQ(IconFor(icon, kSizes[0] + 1).width(), kSizes[1]);
  }
  EXPECT_EQ(BandImage().width(), 600);
  EXPECT_EQ(BandImage().height(), 72);
  EXPECT_FALSE(LoadPng(1).valid());  // the .ico is not RCDATA
}

// The buttons are drawn by the program, so the window gives them what the system's own push
// buttons have: their texts stay their names and arrows move between them; Ctrl+Q quits from any
// screen.
TEST_F(Win32View, DrawnButtonsKeepTheirNamesAndArrowKeys) {
  test::MakeActivatedToken("beta", test::kEventPolicy);
  test::MakeInstalledToken("Alpha");
  window.start();
  pump();
  auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
  ASSERT_NE(pair, nullptr);
  HWND bar = pair->second().hwnd();
  HWND info = GetDlgItem(bar, IDC_INFO_BUTTON);
  HWND add = GetDlgItem(bar, IDC_ADD_RENAME_BUTTON);
  EXPECT_EQ(GetWindowLongPtrW(info, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(WindowText(info), Str(180));
  EXPECT_EQ(WindowText(add), Str(104));
  EXPECT_EQ(text(window.hwnd(), IDC_MENU), Str(kStrMenu));

  SetFocus(info);
  key(info, VK_DOWN);
  EXPECT_EQ(GetFocus(), add);
  key(add, VK_UP);
  EXPECT_EQ(GetFocus(), info);
  // In the list the arrows keep their own meaning.
  HWND list = GetDlgItem(pair->first().hwnd(), IDC_TOKEN_LIST);
  SetFocus(list);
  key(list, VK_DOWN);
  EXPECT_EQ(GetFocus(), list);

  BYTE keys[256] = {};
  ASSERT_TRUE(GetKeyboardState(keys));
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  key(list, 'Q');
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(exitCode, std::optional<int>(0));
  EXPECT_TRUE(window.router().finished());
}

// Enter presses the focused button, not the screen's first one.
TEST_F(Win32View, EnterPressesTheFocusedButton) {
  window.start();
  pump();
  HWND screen = window.activeScreen()->hwnd();
  HWND cancel = GetDlgItem(screen, IDC_CANCEL_BUTTON);
  SetFocus(GetDlgItem(screen, IDC_MAIN_BUTTON));
  key(GetFocus(), VK_RIGHT);
  ASSERT_EQ(GetFocus(), cancel);
  key(cancel, VK_RETURN);
  EXPECT_EQ(exitCode, std::optional<int>(0));
}

}  // namespace
}  // namespace ov::app::win32
