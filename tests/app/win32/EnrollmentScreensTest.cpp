// The Win32 view's enrollment and information screens in process: a new token's name, the choice
// of enrollment, the manual enrollment to a passcode, the automatic enrollment's questions against
// the project's test enrollment server, and the information lines, all driven by control ID.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Win32ViewTest.h"
#include "app/core/EnrollmentWorker.h"
#include "app/core/Navigation.h"
#include "app/core/TokenRecords.h"
#include "app/core/screens/AutoEnrollmentModel.h"
#include "app/win32/resource.h"
#include "app/win32/screens/PairScreen.h"
#include "support/Base64Reference.h"
#include "support/EnrollmentServer.h"

namespace ov::app::win32 {
namespace {

namespace C = Continue;
using test::EnrollmentServer;

// The question before the first connection, as the user is to read it.
std::wstring ServerQuestion(const std::string& host, const std::string& user) {
  std::wstring text = Str(kStrEnrollmentServerQuestion);
  text.replace(text.find(L"%1"), 2, FromUtf8(host));
  text.replace(text.find(L"%2"), 2, FromUtf8(user));
  return text;
}

// The library's answer for the open token.
struct OpenToken {
  OpenToken() { ok = OV_GetTokenInfoW(&info) == OV_OK; }
  ~OpenToken() {
    if (ok) OV_FreeTokenInfoW(&info);
  }
  OpenToken(const OpenToken&) = delete;
  OpenToken& operator=(const OpenToken&) = delete;
  static std::wstring Of(const wchar_t* text) { return text != nullptr ? text : L""; }
  OVTokenInfoW info{};
  bool ok = false;
};

class Win32Enrollment : public Win32View {
 protected:
  static void SetUpTestSuite() {
    test::SetEnv("no_proxy", "127.0.0.1");
    test::SetEnv("NO_PROXY", "127.0.0.1");
    const auto path = test::PrivateHome::Root() / "enrollment-users.json";
    auto user = [](const char* name, const char* extra) {
      return std::string(R"({"user": ")") + name + R"(", "password": "pw-)" + name +
             R"(", "policy": ")" + test::kEventPolicy + R"(", "serial": "SN-)" + name + "\"" +
             extra + "}";
    };
    // bob's server asks for a soft PIN of 4 to 8 characters with a capital and a digit.
    std::ofstream(path) << "[" + user("dave", "") + ", " +
                               user("bob",
                                    R"(, "minlen": "4", "maxlen": "8", "alphanum": "true")") +
                               "]";
    s_users = path.string();
  }
  ~Win32Enrollment() override {
    // Nothing of one test runs on into the next.
    EXPECT_TRUE(waitUntil([] { return EnrollmentWorker::AbandonedRunning() == 0; }));
    test::UnsetEnv("OV_ENROLL_CA_FILE");
  }

  // The credentials typed and the server agreed to: the exchange is under way.
  void sendCredentials(HWND credentials, const std::wstring& user) {
    fill(credentials, IDC_FIRST, user);
    fill(credentials, IDC_SECOND, L"pw-" + user);
    click(credentials, IDC_CRED_CONTINUE);
    ASSERT_TRUE(visible(credentials, IDC_QUESTION));
    click(credentials, IDC_CRED_CONTINUE);
  }
  std::vector<uint8_t> provisionedKey(const EnrollmentServer& server) {
    const auto provisioned = server.Events("provisioned");
    EXPECT_EQ(provisioned.size(), 1u);
    if (provisioned.empty()) return {};
    return test::FromHex(EnrollmentServer::JsonValue(provisioned[0], "k_token"));
  }

  std::unique_ptr<EnrollmentServer> startServer(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), {"--users", s_users});
    auto server = std::make_unique<EnrollmentServer>(arguments);
    if (server->Ok()) test::SetEnv("OV_ENROLL_CA_FILE", server->CaFile().string());
    return server;
  }

  // Turns the loop until `done` (timers and the worker's outcome come through it), at most 30 s.
  bool waitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pump();
    return done();
  }

  // The active screen's dialog, once the active screen is the one of `code`.
  HWND on(int code) {
    Win32Screen* active = window.activeScreen();
    EXPECT_NE(active, nullptr);
    EXPECT_EQ(window.router().activeScreenCode(), code);
    if (auto* pair = dynamic_cast<PairScreen*>(active)) return pair->first().hwnd();
    return active != nullptr ? active->hwnd() : nullptr;
  }
  // Sets a field's text as typing does (the field reports the change to its dialog).
  void fill(HWND dialog, int id, const std::wstring& value) {
    SetWindowTextW(GetDlgItem(dialog, id), value.c_str());
    pump();
  }
  // Sets a field's text and presses Enter in it.
  void enter(HWND dialog, int id, const std::wstring& value) {
    fill(dialog, id, value);
    key(GetDlgItem(dialog, id), VK_RETURN);
  }
  // The label before a control in z-order: what names it to a screen reader.
  static HWND labelOf(HWND dialog, int id) {
    return GetWindow(GetDlgItem(dialog, id), GW_HWNDPREV);
  }

  // From the welcome to the enrollment choice with the proposed name.
  void newTokenToTheChoice() {
    window.start();
    pump();
    click(on(C::kWelcome), IDC_MAIN_BUTTON);
    HWND name = on(C::kTokenName);
    EXPECT_EQ(text(name, IDC_NAME), L"Kelsa Orvanti");
    click(name, IDC_ACTIVATE_BUTTON);
    on(C::kEnrollmentMethod);
  }
  // From the choice through the portal address to the user ID and password.
  HWND choiceToCredentials(const std::string& url) {
    click(on(C::kEnrollmentMethod), IDC_AUTO_BUTTON);
    enter(on(C::kPortalUrl), IDC_FIELD, FromUtf8(url));
    return on(C::kCredentials);
  }

  static inline std::string s_users;
};

struct ManualCase {
  std::string policy;
  std::wstring pin;
  int digits;
};

class Win32ManualEnrollment : public Win32Enrollment,
                              public ::testing::WithParamInterface<ManualCase> {};

// The new token's name comes proposed and selected, named by its label; the choice describes the
// ways; the manual way goes through the policy string, the activation code (and the PIN, where the
// policy asks for one) to the passcode the test computes from the code.
TEST_P(Win32ManualEnrollment, FromTheWelcomeToThePasscode) {
  const ManualCase& c = GetParam();
  window.start();
  pump();
  // Enter on the focused button is that button, as a click.
  ASSERT_EQ(GetFocus(), GetDlgItem(on(C::kWelcome), IDC_MAIN_BUTTON));
  key(GetFocus(), VK_RETURN);
  HWND name = on(C::kTokenName);
  EXPECT_EQ(text(name, IDC_NAME), L"Kelsa Orvanti");
  EXPECT_EQ(GetFocus(), GetDlgItem(name, IDC_NAME));
  DWORD from = 1, to = 0;
  SendDlgItemMessageW(name, IDC_NAME, EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                      reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 13u);  // all of it: typing replaces the proposal
  EXPECT_EQ(labelOf(name, IDC_NAME), GetDlgItem(name, IDC_NAME_LABEL));
  EXPECT_EQ(text(name, IDC_NAME_LABEL), Str(114));
  click(name, IDC_ACTIVATE_BUTTON);

  HWND choice = on(C::kEnrollmentMethod);
  EXPECT_EQ(text(choice, IDC_ENROLL_TEXT), Str(147));
  EXPECT_EQ(GetFocus(), GetDlgItem(choice, IDC_AUTO_BUTTON));
  click(choice, IDC_MANUAL_BUTTON);
  enter(on(C::kPolicyString), IDC_FIELD, FromUtf8(c.policy));
  HWND activation = on(C::kActivationCode);
  const std::string code = ToUtf8(text(activation, IDC_CODE));
  ASSERT_FALSE(code.empty());
  const std::vector<uint8_t> key = test::ActivationKey(code, c.policy);
  click(activation, IDC_CONTINUE_BUTTON);
  if (!c.pin.empty()) {
    enter(on(C::kSetPin), IDC_FIELD, c.pin);
    enter(on(C::kConfirmSetPin), IDC_FIELD, c.pin);
  }
  EXPECT_EQ(text(on(C::kPasscode), IDC_CODE), FromUtf8(test::Hotp(key, 0, c.digits)));
  EXPECT_TRUE(boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Policies, Win32ManualEnrollment,
    ::testing::Values(ManualCase{test::kEventPolicy, L"", 8},
                      ManualCase{test::Formulate({{"mode", 0}, {"pinlen", 4}, {"pwdlen", 6}}),
                                 L"2580", 6}),
    [](const ::testing::TestParamInfo<ManualCase>& info) {
      return std::string(info.param.pin.empty() ? "WithoutPin" : "WithPin");
    });

// A refused name keeps the user on the screen with the reason, the focus back in the field and
// no token made; a name another token has in other letters is taken out of the field. A good
// name with Activate Later goes back to the list with the token in it.
TEST_F(Win32Enrollment, RefusedTokenNamesSayWhy) {
  test::MakeInstalledToken("Alpha");
  test::MakeInstalledToken("Beta");
  window.start();
  pump();
  auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
  ASSERT_NE(pair, nullptr);
  click(pair->second().hwnd(), IDC_ADD_RENAME_BUTTON);
  HWND name = on(C::kTokenName);
  struct Case {
    std::wstring typed;
    int button;  // pressed, or the field for Enter in it
    int reason;
    std::wstring left;  // in the field afterwards
  };
  const Case cases[] = {
      {L"", IDC_NAME, 166, L""},  // Enter in the field is Activate
      {L" \u3000\t", IDC_ACTIVATE_LATER_BUTTON, 166, L" \u3000\t"},
      {L"Abc", IDC_ACTIVATE_BUTTON, 166, L""},  // too short: the library refuses it
      {L"aLPHA", IDC_ACTIVATE_BUTTON, 191, L""},
      {L" beta ", IDC_ACTIVATE_LATER_BUTTON, 191, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.typed));
    fill(name, IDC_NAME, c.typed);
    SetFocus(GetDlgItem(name, c.button));
    if (c.button == IDC_NAME) {
      key(GetFocus(), VK_RETURN);
    } else {
      click(name, c.button);
    }
    EXPECT_EQ(on(C::kTokenName), name);
    EXPECT_EQ(text(name, IDC_NAME_ERROR), Str(c.reason));
    EXPECT_EQ(text(name, IDC_NAME), c.left);
    EXPECT_EQ(GetFocus(), GetDlgItem(name, IDC_NAME));
    EXPECT_EQ(CountTokens(), 2);
  }
  fill(name, IDC_NAME, L"Gamma");
  click(name, IDC_ACTIVATE_LATER_BUTTON);
  on(C::kTokenList);
  EXPECT_EQ(CountTokens(), 3);
  EXPECT_EQ(OV_CreateInstanceW(L"Gamma", 0), OV_OK);
  EXPECT_EQ(test::OpenTokenState(), int32_t{INSTALLED_STATE});
}

// The question names the server's host and the user before anything is sent; a single Enter
// (on Cancel, where the focus is) says no: back to the choice, nothing sent, the token as it was,
// the fields emptied.
TEST_F(Win32Enrollment, CredentialsAskBeforeTheServerIsContacted) {
  const auto server = startServer();
  ASSERT_TRUE(server->Ok()) << server->Error();
  newTokenToTheChoice();
  HWND credentials = choiceToCredentials(server->Url());
  EXPECT_EQ(text(credentials, IDC_FIRST_LABEL), Str(116));
  EXPECT_EQ(labelOf(credentials, IDC_FIRST), GetDlgItem(credentials, IDC_FIRST_LABEL));
  EXPECT_EQ(labelOf(credentials, IDC_SECOND), GetDlgItem(credentials, IDC_SECOND_LABEL));
  EXPECT_EQ(GetFocus(), GetDlgItem(credentials, IDC_FIRST));
  EXPECT_EQ(SendDlgItemMessageW(credentials, IDC_FIRST, EM_GETPASSWORDCHAR, 0, 0), 0);
  EXPECT_NE(SendDlgItemMessageW(credentials, IDC_SECOND, EM_GETPASSWORDCHAR, 0, 0), 0);

  click(credentials, IDC_CRED_CONTINUE);  // nothing typed
  EXPECT_EQ(text(credentials, IDC_CRED_ERROR), Str(170));
  on(C::kCredentials);

  fill(credentials, IDC_FIRST, L"dave");
  enter(credentials, IDC_SECOND, L"pw-dave");
  EXPECT_TRUE(visible(credentials, IDC_QUESTION));
  EXPECT_EQ(text(credentials, IDC_QUESTION), ServerQuestion(EnrollmentServer::Host(), "dave"));
  EXPECT_FALSE(visible(credentials, IDC_FIRST));
  EXPECT_FALSE(visible(credentials, IDC_SECOND));
  EXPECT_FALSE(window.activeScreen()->isBusy());
  EXPECT_EQ(GetFocus(), GetDlgItem(credentials, IDC_CRED_CANCEL));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // time for a request, were one sent
  pump();
  EXPECT_TRUE(server->Events().empty());

  key(GetFocus(), VK_RETURN);
  on(C::kEnrollmentMethod);
  EXPECT_TRUE(server->Events().empty());
  EXPECT_EQ(EnrollmentWorker::AbandonedRunning(), 0);
  EXPECT_EQ(test::OpenTokenState(), int32_t{INSTALLED_STATE});
  EXPECT_EQ(text(credentials, IDC_FIRST), L"");
  EXPECT_EQ(text(credentials, IDC_SECOND), L"");
  EXPECT_TRUE(boxes.empty());
}

// Yes to the question: while the worker talks to the server the screen says so and offers only
// Cancel; its outcome comes back to the window's thread and leads to the passcode of the key the
// server provisioned.
TEST_F(Win32Enrollment, AutomaticEnrollmentReachesThePasscode) {
  const auto server = startServer();
  ASSERT_TRUE(server->Ok()) << server->Error();
  newTokenToTheChoice();
  HWND credentials = choiceToCredentials(server->Url());
  sendCredentials(credentials, L"dave");
  Win32Screen* screen = window.screenFor(C::kCredentials);
  if (screen->isBusy()) {
    EXPECT_TRUE(visible(credentials, IDC_STATUS));
    EXPECT_TRUE(visible(credentials, IDC_PROGRESS));
    EXPECT_EQ(text(credentials, IDC_STATUS), Str(kStrEnrolling));
    EXPECT_FALSE(visible(credentials, IDC_CRED_CONTINUE));
    EXPECT_TRUE(visible(credentials, IDC_CRED_CANCEL));
  }
  ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
  EXPECT_EQ(text(on(C::kPasscode), IDC_CODE), FromUtf8(test::Hotp(provisionedKey(*server), 0, 8)));
  EXPECT_FALSE(visible(credentials, IDC_STATUS));
  EXPECT_TRUE(boxes.empty());
}

// While the server is slow the pointer shows the window at work; Escape ends the wait at once: back
// to the choice, whose ways wait until the abandoned exchange lets the library go, then come back
// with the focus; the token stays as it was.
TEST_F(Win32Enrollment, EscapeDuringTheExchangeAbandonsIt) {
  const auto server = startServer({"--delay", "2"});
  ASSERT_TRUE(server->Ok()) << server->Error();
  newTokenToTheChoice();
  sendCredentials(choiceToCredentials(server->Url()), L"dave");
  ASSERT_TRUE(window.screenFor(C::kCredentials)->isBusy());
  HWND credentials = window.screenFor(C::kCredentials)->hwnd();
  const auto pointerOver = [](HWND control) {
    SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor();
  };
  const HCURSOR busy = LoadCursorW(nullptr, IDC_APPSTARTING);
  EXPECT_EQ(pointerOver(GetDlgItem(credentials, IDC_STATUS)), busy);
  EXPECT_EQ(pointerOver(GetDlgItem(window.hwnd(), IDC_TITLE)), busy);
  key(GetFocus(), VK_ESCAPE);
  HWND choice = on(C::kEnrollmentMethod);
  EXPECT_FALSE(window.screenFor(C::kCredentials)->isBusy());
  EXPECT_EQ(EnrollmentWorker::AbandonedRunning(), 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(choice, IDC_AUTO_BUTTON)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(choice, IDC_MANUAL_BUTTON)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(choice, IDC_ENROLL_CANCEL)));
  ASSERT_TRUE(waitUntil([&] { return IsWindowEnabled(GetDlgItem(choice, IDC_AUTO_BUTTON)); }));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(choice, IDC_MANUAL_BUTTON)));
  EXPECT_EQ(GetFocus(), GetDlgItem(choice, IDC_AUTO_BUTTON));
  EXPECT_NE(pointerOver(GetDlgItem(choice, IDC_ENROLL_TEXT)), busy);
  EXPECT_EQ(test::OpenTokenState(), int32_t{INSTALLED_STATE});
  EXPECT_TRUE(boxes.empty());
}

// A server that wants a soft PIN: the same screen asks for it masked, under the server's rule; a
// full box hands the focus to Continue; the confirmation asks again; the PIN typed leaves the
// fields it was typed in and reaches the server.
TEST_F(Win32Enrollment, SoftPinAskedByTheServerIsTypedTwice) {
  const auto server = startServer();
  ASSERT_TRUE(server->Ok()) << server->Error();
  newTokenToTheChoice();
  sendCredentials(choiceToCredentials(server->Url()), L"bob");
  ASSERT_TRUE(waitUntil([&] { return window.router().activeScreenCode() == C::kSoftPin; }));
  HWND pin = on(C::kSoftPin);
  EXPECT_EQ(text(pin, IDC_FIRST_LABEL), Str(151));
  EXPECT_NE(SendDlgItemMessageW(pin, IDC_FIRST, EM_GETPASSWORDCHAR, 0, 0), 0);
  EXPECT_EQ(SendDlgItemMessageW(pin, IDC_FIRST, EM_GETLIMITTEXT, 0, 0), 8);
  EXPECT_FALSE(visible(pin, IDC_SECOND));
  EXPECT_TRUE(visible(pin, IDC_RULE));
  EXPECT_EQ(text(pin, IDC_RULE), Wide(Text::Of(216, 4, 8)));
  EXPECT_EQ(GetFocus(), GetDlgItem(pin, IDC_FIRST));

  fill(pin, IDC_FIRST, L"Abcdefg1");
  EXPECT_EQ(GetFocus(), GetDlgItem(pin, IDC_CRED_CONTINUE));
  key(GetFocus(), VK_RETURN);
  HWND confirm = on(C::kSoftPinConfirm);
  EXPECT_EQ(text(pin, IDC_FIRST), L"");
  EXPECT_EQ(text(confirm, IDC_FIRST_LABEL), Str(227));
  EXPECT_NE(SendDlgItemMessageW(confirm, IDC_FIRST, EM_GETPASSWORDCHAR, 0, 0), 0);
  enter(confirm, IDC_FIRST, L"Abcdefg1");
  EXPECT_EQ(text(confirm, IDC_FIRST), L"");
  Win32Screen* screen = window.screenFor(C::kSoftPinConfirm);
  ASSERT_TRUE(waitUntil([&] { return !screen->isBusy(); }));
  EXPECT_EQ(text(on(C::kPasscode), IDC_CODE), FromUtf8(test::Hotp(provisionedKey(*server), 0, 8)));
  const auto provisioned = server->Events("provisioned");
  ASSERT_FALSE(provisioned.empty());
  EXPECT_EQ(EnrollmentServer::JsonValue(provisioned[0], "soft_pin"), "Abcdefg1");
}

// A start with an enrollment string goes to the new token's name, whose Activate goes straight to
// the string's server: with the user and passphrase given, the question comes at once.
TEST_F(Win32Enrollment, StartWithAnEnrollmentStringAsksAboutItsServer) {
  test::MakeActivatedToken("Existing", test::kEventPolicy);
  window.setEnrollmentString(test::Base64(
      "EnrollmentURL=https://enroll.example/dskpp\r\nUserID=dave\r\nPassphrase=pw-dave"));
  window.start();
  pump();
  click(on(C::kTokenName), IDC_ACTIVATE_BUTTON);
  // The address screen takes the string and goes on by itself, as soon as it shows.
  ASSERT_TRUE(waitUntil([&] { return window.router().activeScreenCode() == C::kCredentials; }));
  HWND credentials = on(C::kCredentials);
  ASSERT_TRUE(waitUntil([&] { return IsWindowVisible(GetDlgItem(credentials, IDC_QUESTION)); }));
  EXPECT_EQ(text(credentials, IDC_QUESTION), ServerQuestion("enroll.example", "dave"));
  click(credentials, IDC_CRED_CANCEL);
  on(C::kEnrollmentMethod);
}

struct InformationCase {
  const char* what;
  std::function<void()> make;
  int screen;
  int mode;  // the mode's text; 0: no token lines
};

class Win32Information : public Win32Enrollment,
                         public ::testing::WithParamInterface<InformationCase> {};

// The information lines: the version always; for the open token its mode, policy string, level
// and PIN as the library tells them, each value named by its caption; Enter goes back.
TEST_P(Win32Information, ShowsTheOpenTokensLines) {
  const InformationCase& c = GetParam();
  c.make();
  window.start();
  pump();
  auto* pair = dynamic_cast<PairScreen*>(window.activeScreen());
  ASSERT_NE(pair, nullptr) << window.router().activeScreenCode();
  click(pair->second().hwnd(), IDC_INFO_BUTTON);
  HWND info = on(c.screen);
  EXPECT_EQ(text(info, IDC_VERSION), FromUtf8(OV_APP_VERSION));
  EXPECT_EQ(visible(info, IDC_TOKEN_TITLE), c.mode != 0);
  for (const auto& [caption, value, captionText] :
       {std::tuple{IDC_VERSION_LABEL, IDC_VERSION, 124}, std::tuple{IDC_MODE_LABEL, IDC_MODE, 118},
        std::tuple{IDC_POLICY_LABEL, IDC_POLICY, 119}, std::tuple{IDC_LEVEL_LABEL, IDC_LEVEL, 173},
        std::tuple{IDC_PIN_SET_LABEL, IDC_PIN_SET, 120}}) {
    EXPECT_EQ(labelOf(info, value), GetDlgItem(info, caption)) << value;
    EXPECT_EQ(text(info, caption), Str(captionText)) << value;
    EXPECT_EQ(visible(info, value), value == IDC_VERSION || c.mode != 0) << value;
  }
  EXPECT_FALSE(visible(info, IDC_SERIAL));  // made here, not by a server
  if (c.mode != 0) {
    const OpenToken token;
    ASSERT_TRUE(token.ok);
    EXPECT_EQ(text(info, IDC_MODE), Str(c.mode));
    EXPECT_EQ(text(info, IDC_POLICY), OpenToken::Of(token.info.m_szTokenPolicy));
    EXPECT_FALSE(text(info, IDC_POLICY).empty());
    EXPECT_EQ(text(info, IDC_LEVEL), OpenToken::Of(token.info.m_szTokenPolicyLevel));
    EXPECT_EQ(text(info, IDC_PIN_SET), Str(208));
  }
  key(GetDlgItem(info, IDC_VERSION), VK_RETURN);
  EXPECT_EQ(window.activeScreen(), pair);
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, Win32Information,
    ::testing::Values(InformationCase{"event",
                                      [] { test::MakeActivatedToken("Event", test::kEventPolicy); },
                                      C::kTokenInfo, 197},
                      InformationCase{"time",
                                      [] { test::MakeActivatedToken("Time", test::kTimePolicy); },
                                      C::kTokenInfo, 198},
                      InformationCase{"inactive", [] { test::MakeInstalledToken("Fresh"); },
                                      C::kInactiveTokenInfo, 0},
                      InformationCase{"application",
                                      [] {
                                        test::MakeInstalledToken("Alpha");
                                        test::MakeInstalledToken("Beta");
                                      },
                                      C::kApplicationInfo, 0}),
    [](const ::testing::TestParamInfo<InformationCase>& info) {
      return std::string(info.param.what);
    });

}  // namespace
}  // namespace ov::app::win32
