// orvanti.exe: Orvanti's desktop application on Windows.
#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/core/AppLog.h"
#include "app/core/EnrollmentWorker.h"
#include "app/core/LibrarySession.h"
#include "app/core/Text.h"
#include "app/win32/MainWindow.h"
#include "app/win32/MessageBoxes.h"
#include "frontend/WipeBytes.h"

namespace {

using namespace ov::app;
using namespace ov::app::win32;

constexpr std::wstring_view kEnrollmentPrefix = L"orvanti:enrollment=";

// The enrollment string of the command line (its first argument, after the prefix), in UTF-8
// when it is a valid one; empty otherwise.
std::string EnrollmentArgument() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::string text;
  if (arguments != nullptr && count > 1) {
    std::wstring_view first = arguments[1];
    if (first.substr(0, kEnrollmentPrefix.size()) == kEnrollmentPrefix) {
      text = ToUtf8(first.substr(kEnrollmentPrefix.size()));
    }
    for (int i = 1; i < count; ++i) {
      SecureZeroMemory(arguments[i], wcslen(arguments[i]) * sizeof(wchar_t));
    }
  }
  LocalFree(arguments);
  if (!text.empty() && !IsEnrollmentString(text)) {
    ov::frontend::WipeBytes(text.data(), text.size());
    text.clear();
  }
  return text;
}

// Hands the string (possibly empty) to the copy that runs; false when its window is not found.
bool HandOverToRunningCopy(const std::string& enrollment) {
  HWND running = FindWindowW(kMainWindowClass, nullptr);
  if (running == nullptr) return false;
  // Only the process the user just started may bring a window to the front: it lets the running
  // copy, which shows itself when it takes the string, do so.
  DWORD runningProcess = 0;
  GetWindowThreadProcessId(running, &runningProcess);
  if (runningProcess != 0) AllowSetForegroundWindow(runningProcess);
  COPYDATASTRUCT data{};
  data.dwData = kHandOverData;
  data.cbData = static_cast<DWORD>(enrollment.size());
  data.lpData = const_cast<char*>(enrollment.data());
  DWORD_PTR result = 0;
  SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                      5000, &result);
  return true;
}

std::wstring Caption() { return Wide(Text::Of(205)); }

int Run() {
  AppLog log("COrvantiApp::InitInstance");
  std::string enrollment = EnrollmentArgument();

  // One copy per user session: a second start brings the first to the front with its string.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"OV_Mutex");
  const bool alreadyRunning = mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  if (mutex == nullptr || alreadyRunning) {
    const bool handed = alreadyRunning && HandOverToRunningCopy(enrollment);
    ov::frontend::WipeBytes(enrollment.data(), enrollment.size());
    if (mutex != nullptr) CloseHandle(mutex);
    if (handed) {
      log.Message("Handed over to the running instance");
      return log.Return(0);
    }
    ShowBox(nullptr, Wide(Text::Of(204)), Caption(), MB_OK | MB_ICONERROR);
    log.Message("Another instance is already running");
    return log.Return(1);
  }

  LibrarySession library;
  const int32_t initialized = library.initialize();
  if (initialized != 0) {
    ov::frontend::WipeBytes(enrollment.data(), enrollment.size());
    log.Number("result", initialized);
    ShowBox(nullptr, Wide(LibrarySession::FailureText(initialized)), Caption(),
            MB_OK | MB_ICONERROR);
    log.Message("InitializeOVSDK failed");
    CloseHandle(mutex);
    return log.Return(1);
  }
  if (library.importLegacyToken() != 0) {
    ov::frontend::WipeBytes(enrollment.data(), enrollment.size());
    ShowBox(nullptr, Wide(Text::Of(213)), Caption(), MB_OK | MB_ICONERROR);
    log.Message("OV_ImportLegacyTokenDataW failed");
    library.shutdown();
    CloseHandle(mutex);
    return log.Return(1);
  }

  int exitCode = 0;
  {
    MainWindow window;
    if (!enrollment.empty()) {
      log.Message("Enrollment String");
      window.setEnrollmentString(enrollment);
      ov::frontend::WipeBytes(enrollment.data(), enrollment.size());
    }
    window.start();
    ShowWindow(window.hwnd(), SW_SHOW);
    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      if (window.preTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    exitCode = window.exitCode();
    ShowWindow(window.hwnd(), SW_HIDE);
  }
  library.shutdown();
  CloseHandle(mutex);
  return log.Return(exitCode);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  const int code = Run();
  // An abandoned enrollment may still be inside the library: the process ends without waiting.
  if (EnrollmentWorker::AbandonedRunning() > 0) ExitProcess(static_cast<UINT>(code));
  return code;
}
