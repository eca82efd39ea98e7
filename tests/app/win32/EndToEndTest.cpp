// The real orvanti.exe, started from this process as a user would start it: the test prepares the
// token store with the library, starts the program, finds its window by class, reads the texts of
// its controls (WM_GETTEXT goes across processes), clicks with BM_CLICK, closes it and checks how
// it ended.
//
// The program reads the user's own registry to find the store, so this executable has its own
// main(): it does not hide the registry behind a private key as the other test programs do, but
// points the user's "AppData" at a private folder for the run and puts the old value back after.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "app/core/Navigation.h"
#include "app/core/Text.h"
#include "app/win32/MainWindow.h"
#include "app/win32/resource.h"
#include "engine/PasscodeTime.h"

namespace ov::app::win32 {
namespace {

using namespace std::chrono_literals;

constexpr wchar_t kStoreId[] = L"KLSA_GA_8_2";
const std::string kEnrollment = "RW5yb2xsbWVudFVSTD1odHRwczovL2Vucm9sbC5leGFtcGxlLmNvbS9kc2twcA";

std::wstring Str(int id) { return Wide(Text::Of(id)); }

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A control's text, asked of the process that owns it.
std::wstring TextOf(HWND control) {
  if (control == nullptr) return {};
  wchar_t buffer[512] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(buffer),
                           SMTO_ABORTIFHUNG, 5000, &copied)) {
    return {};
  }
  return std::wstring(buffer, copied);
}

// The visible control with this ID anywhere in the window (the screens are child dialogs).
HWND VisibleControl(HWND window, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (GetDlgCtrlID(child) != s->id || !IsWindowVisible(child)) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The texts of every visible control of the window.
std::vector<std::wstring> VisibleTexts(HWND window) {
  std::vector<HWND> controls;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(data)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  std::vector<std::wstring> texts;
  for (HWND control : controls) texts.push_back(TextOf(control));
  return texts;
}

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The text on the clipboard, as any other program would paste it.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

std::filesystem::path ProgramPath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return (std::filesystem::path(self).parent_path() / OV_PROGRAM_DIR_FROM_TEST / "orvanti.exe")
      .lexically_normal();
}

int64_t TimeStepNow() {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return (now - kTimeStepBaseUnixSeconds) / 30;
}

// One run of orvanti.exe.
class Program {
 public:
  explicit Program(const std::wstring& arguments = L"") {
    std::wstring line = L"\"" + ProgramPath().wstring() + L"\"";
    if (!arguments.empty()) line += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    m_started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &m_process) != FALSE;
  }
  ~Program() {
    // A program a failed test left open would take the hand-over of the next test's start.
    if (m_started && WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(m_process.hProcess, 99);
      WaitForSingleObject(m_process.hProcess, 5000);
    }
    if (m_started) {
      CloseHandle(m_process.hThread);
      CloseHandle(m_process.hProcess);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return m_started; }

  // The program's visible main window, once it has one.
  HWND window() {
    HWND found = nullptr;
    WaitFor([&] {
      for (HWND w = FindWindowExW(nullptr, nullptr, kMainWindowClass, nullptr); w != nullptr;
           w = FindWindowExW(nullptr, w, kMainWindowClass, nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == m_process.dwProcessId && IsWindowVisible(w)) found = w;
      }
      return found != nullptr;
    });
    return found;
  }

  // The exit code once the program has ended within `limit`; nothing while it runs.
  std::optional<DWORD> exitCode(DWORD limit = 10000) {
    if (!m_started || WaitForSingleObject(m_process.hProcess, limit) != WAIT_OBJECT_0) return {};
    DWORD code = 0;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
  }

  void click(HWND window, int id) {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(VisibleControl(window, id), BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000,
                        &ignored);
  }
  void close(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

 private:
  PROCESS_INFORMATION m_process{};
  bool m_started = false;
};

// Each test starts from an empty store it fills through the library, which it lets go of again
// before the program opens the store.
class EndToEnd : public ::testing::Test {
 protected:
  EndToEnd() {
    std::error_code ignored;
    std::filesystem::remove_all(ov::GetFilePath(nullptr), ignored);
  }
  // An activated time-based token without a PIN; gives its OTP key.
  static std::vector<uint8_t> StoreTimeToken(const std::string& name) {
    if (OV_InitializeW(kStoreId, 0) != OV_OK) return {};
    std::vector<uint8_t> key = test::MakeActivatedToken(name, test::kTimePolicy);
    OV_Finalize();
    return key;
  }
};

TEST_F(EndToEnd, WithoutTokensTheProgramWelcomesAndCancelEndsIt) {
  Program program;
  ASSERT_TRUE(program.started()) << ProgramPath();
  HWND window = program.window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(TextOf(window), Str(WindowState::kStrDefaultTitle));
  EXPECT_EQ(TextOf(VisibleControl(window, IDC_TITLE)), Str(WindowState::kStrDefaultTitle));
  EXPECT_EQ(TextOf(VisibleControl(window, IDC_HEADLINE)), Str(102));
  EXPECT_EQ(TextOf(VisibleControl(window, IDC_TEXT)), Str(107));
  EXPECT_EQ(TextOf(VisibleControl(window, IDC_MAIN_BUTTON)), Str(106));
  EXPECT_EQ(TextOf(VisibleControl(window, IDC_CANCEL_BUTTON)), Str(109));
  program.click(window, IDC_CANCEL_BUTTON);
  EXPECT_EQ(program.exitCode(), std::optional<DWORD>(0));
}

// The program's clock and the test's agree: the passcode shown is the one of the current time
// step. A step that ends between the start and the reading makes the run ambiguous: then once more.
TEST_F(EndToEnd, ASingleTokenOpensOnThePasscodeOfTheCurrentTimeStep) {
  const std::vector<uint8_t> key = StoreTimeToken("Solo");
  ASSERT_FALSE(key.empty());
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int64_t stepBefore = TimeStepNow();
    Program program;
    HWND window = program.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(TextOf(VisibleControl(window, IDC_TITLE)), L"Solo");
    const std::wstring shown = TextOf(VisibleControl(window, IDC_CODE));
    const int64_t stepAfter = TimeStepNow();
    if (stepBefore == stepAfter || attempt == 1) {
      ASSERT_EQ(stepBefore, stepAfter) << "a time step ended during both runs";
      const std::wstring expected = FromUtf8(test::Hotp(key, stepBefore, 6));
      EXPECT_EQ(shown, expected);
      // Copy puts it where any program pastes it from.
      program.click(window, IDC_COPY_BUTTON);
      EXPECT_TRUE(WaitFor([&] { return ClipboardText() == expected; }, 5s));
    }
    program.close(window);
    EXPECT_EQ(program.exitCode(), std::optional<DWORD>(0));
    if (stepBefore == stepAfter) break;
  }
}

// Whether this view has the screens an enrollment string leads to; where it has not, the router
// starts as without one.
bool ViewTakesEnrollmentStrings() {
  MainWindow probe;
  return probe.screenFor(Continue::kTokenName) != nullptr &&
         probe.screenFor(Continue::kPortalUrl) != nullptr;
}

// A second start with an enrollment string hands it to the running program and ends at once; the
// running program comes to the front with the screen the string leads to.
TEST_F(EndToEnd, ASecondStartHandsItsEnrollmentStringToTheFirst) {
  const bool takesStrings = ViewTakesEnrollmentStrings();
  Program first;
  HWND window = first.window();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(TextOf(VisibleControl(window, IDC_HEADLINE)), Str(102));

  Program second(L"orvanti:enrollment=" + FromUtf8(kEnrollment));
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.exitCode(5000), std::optional<DWORD>(0));
  EXPECT_FALSE(first.exitCode(0).has_value());
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_TRUE(IsWindowVisible(window));
  const std::vector<std::wstring> texts = VisibleTexts(window);
  if (takesStrings) {
    EXPECT_TRUE(Contains(texts, Str(113)));  // the token's name is asked first
    EXPECT_TRUE(Contains(texts, Str(114)));
    EXPECT_FALSE(Contains(texts, Str(102)));
  } else {
    EXPECT_TRUE(Contains(texts, Str(102)));
  }
  first.close(window);
  EXPECT_EQ(first.exitCode(), std::optional<DWORD>(0));
}

// Points the user's application-data folder at a private one for the run.
class PrivateAppData {
 public:
  PrivateAppData() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    m_folder = std::filesystem::path(temp) / (L"ov-e2e-" + std::to_wstring(GetCurrentProcessId()) +
                                              L"-" + std::to_wstring(GetTickCount64()));
    std::filesystem::create_directories(m_folder);
    RegCreateKeyExW(HKEY_CURRENT_USER, kFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key,
                    nullptr);
    wchar_t old[MAX_PATH] = {};
    DWORD size = sizeof old;
    m_hadValue = RegQueryValueExW(m_key, L"AppData", nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                                  &size) == ERROR_SUCCESS;
    m_old = old;
    set(m_folder.wstring());
  }
  ~PrivateAppData() {
    if (m_hadValue) {
      set(m_old);
    } else {
      RegDeleteValueW(m_key, L"AppData");
    }
    RegCloseKey(m_key);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  PrivateAppData(const PrivateAppData&) = delete;
  PrivateAppData& operator=(const PrivateAppData&) = delete;

 private:
  static constexpr wchar_t kFolders[] =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  void set(const std::wstring& value) {
    RegSetValueExW(m_key, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }

  std::filesystem::path m_folder;
  HKEY m_key = nullptr;
  bool m_hadValue = false;
  std::wstring m_old;
};

}  // namespace
}  // namespace ov::app::win32

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ov::app::win32::PrivateAppData appData;
  return RUN_ALL_TESTS();
}
