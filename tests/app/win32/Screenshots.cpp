// ov_win32_screenshots OUTPUT-FOLDER SUFFIX: the Win32 view's main screens in a private token store
// with a fixed clock, each written as OUTPUT-FOLDER/<screen>-SUFFIX.png, the window with its frame.
// scripts/screenshots runs it under Wine at the system DPI it sets in the prefix beforehand.
// Screens this view does not have yet are left out.
// clang-format off
#include <windows.h>
#include <commctrl.h>
#include <wincodec.h>
// clang-format on

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "app/core/Navigation.h"
#include "app/core/SharedValues.h"
#include "app/win32/MainWindow.h"
#include "app/win32/MessageBoxes.h"
#include "app/win32/resource.h"
#include "app/win32/screens/PairScreen.h"
#include "support/TestEnvironment.h"

using namespace ov::app;
using namespace ov::app::win32;

namespace {

// Holds one COM interface pointer and calls Release on it when the holder leaves scope, so each
// early return below lets go of whatever had already been made; put() hands out the slot that
// creation calls fill through a T**.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
  T** put() { return &p; }
  T* operator->() const { return p; }
};

// A bitmap's pixels into a PNG file through WIC.
bool WritePng(HBITMAP bitmap, const std::filesystem::path& path) {
  // Destroyed in reverse order of declaration, so the frame goes first and the factory last, each
  // after what was made from it.
  Released<IWICImagingFactory> factory;
  Released<IWICBitmap> source;
  Released<IWICStream> stream;
  Released<IWICBitmapEncoder> encoder;
  Released<IWICBitmapFrameEncode> frame;
  // Short-circuit || stops at the first failed step, and the holders release whatever was made by
  // then. Each step needs the one before: the stream must be bound to the file before the encoder
  // is initialized over it, and the frame must exist before it is initialized.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(factory.put()))) ||
      FAILED(
          factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, source.put())) ||
      FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromFilename(path.wstring().c_str(), GENERIC_WRITE)) ||
      FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) ||
      FAILED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(frame.put(), nullptr)) || FAILED(frame->Initialize(nullptr))) {
    return false;
  }
  // The size comes from the source bitmap, which is the window rectangle that save copied.
  UINT width = 0, height = 0;
  source->GetSize(&width, &height);
  // SetPixelFormat takes the format by pointer and may change it to the closest one the encoder
  // supports; WriteSource converts the source to that. The source was made ignoring alpha, so
  // three bytes per pixel keep all of it.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // Order matters: size and format come before WriteSource, and the frame is committed before the
  // encoder, whose Commit completes the file.
  return SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
         SUCCEEDED(frame->WriteSource(source.p, nullptr)) && SUCCEEDED(frame->Commit()) &&
         SUCCEEDED(encoder->Commit());
}

// Drives one MainWindow: pump runs posted messages, navigate posts a navigation request, choose
// clicks a list row and save copies the window into a PNG. A failed save sets m_failed, and later
// saves still run.
class Shooter {
 public:
  Shooter(MainWindow& window, std::filesystem::path folder, std::wstring suffix)
      : m_window(window), m_folder(std::move(folder)), m_suffix(std::move(suffix)) {}

  // Runs what is posted, as the program's loop would.
  void pump() {
    // Drains the queue without waiting. preTranslate sees each message first, and one it takes is
    // neither translated nor dispatched.
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (m_window.preTranslate(message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void navigate(int message, int code) {
    // Posted, so it runs only when pump drains the queue; pumping right away means the screen
    // change is done before navigate returns. The message goes as WPARAM and the code as LPARAM.
    PostMessageW(m_window.hwnd(), WM_OV_NAVIGATE, static_cast<WPARAM>(message), code);
    pump();
  }

  // The window as it is on the screen, frame included, copied from the screen: Wine's
  // PrintWindow draws neither the frame nor the child dialogs.
  void save(const char* name) {
    HWND hwnd = m_window.hwnd();
    // Shows the window on top at the screen's corner without resizing it, so the copy below takes
    // exactly its rectangle.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd);
    RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pump();
    // A pause between two pumps gives drawing that comes late a chance to land before the copy.
    Sleep(100);
    pump();
    RECT frame{};
    GetWindowRect(hwnd, &frame);
    // For example, a frame from (0,0) to (640,480) gives a 640 by 480 bitmap.
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen DC rather than the memory DC, whose default bitmap is one
    // monochrome pixel.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool printed =
        BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY) != FALSE;
    // The old object is put back before WIC reads the bitmap and before it is deleted, so the
    // bitmap is no longer selected into the memory DC.
    SelectObject(memory, old);
    // The name is widened character by character, so it must be plain ASCII. For example,
    // "welcome" with suffix "x" gives folder/welcome-x.png.
    const std::filesystem::path path =
        m_folder / (std::wstring(name, name + std::strlen(name)) + L"-" + m_suffix + L".png");
    // A failed copy or write is reported on stderr and marks the run failed. A success prints the
    // path on stdout. Either way, the GDI objects are freed below.
    if (!printed || !WritePng(bitmap, path)) {
      std::fwprintf(stderr, L"cannot write %ls\n", path.c_str());
      m_failed = true;
    } else {
      std::wprintf(L"%ls\n", path.c_str());
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }

  // Clicks the token list's row of that name.
  void choose(const wchar_t* name) {
    // Only a PairScreen has the list; on any other screen nothing is clicked.
    auto* pair = dynamic_cast<PairScreen*>(m_window.activeScreen());
    if (pair == nullptr) return;
    HWND list = GetDlgItem(pair->first().hwnd(), IDC_TOKEN_LIST);
    // Each row's text is read, cut at 63 characters, and compared with the name. The click goes to
    // the list's parent dialog as an NM_CLICK notification, and pump then runs what it posted.
    for (int row = 0; row < ListView_GetItemCount(list); ++row) {
      wchar_t shown[64] = {};
      ListView_GetItemText(list, row, 0, shown, 64);
      if (std::wstring_view(shown) != name) continue;
      NMITEMACTIVATE click{};
      click.hdr = {list, IDC_TOKEN_LIST, NM_CLICK};
      click.iItem = row;
      SendMessageW(pair->first().hwnd(), WM_NOTIFY, IDC_TOKEN_LIST,
                   reinterpret_cast<LPARAM>(&click));
      pump();
    }
  }

  bool failed() const { return m_failed; }

 private:
  // A reference, so the window must outlive the shooter. In Shoot, both live in the same scope
  // with the window declared first.
  MainWindow& m_window;
  std::filesystem::path m_folder;
  std::wstring m_suffix;
  bool m_failed = false;
};

// Says which face the system draws the dialogs' font in: a face a system lacks is replaced.
void ReportFont(HWND dialog) {
  // The LOGFONT holds the face name and height that were asked for, not what the system picked.
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  LOGFONTW asked{};
  GetObjectW(font, sizeof asked, &asked);
  HDC dc = GetDC(dialog);
  HGDIOBJ old = SelectObject(dc, font);
  // The face's own name, from its font file: GetTextFace gives back the name asked for.
  std::wstring drawn = L"?";
  // A first call with no buffer returns the size needed. Zero means no outline metrics, and "?" is
  // left.
  if (const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr); size > 0) {
    std::vector<char> buffer(size);
    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    if (GetOutlineTextMetricsW(dc, size, metrics) != 0) {
      // otmpFullName holds an offset from the structure's start, not a pointer, so it is added to
      // the buffer's start.
      drawn = reinterpret_cast<const wchar_t*>(buffer.data() +
                                               reinterpret_cast<UINT_PTR>(metrics->otmpFullName));
    }
  }
  SelectObject(dc, old);
  ReleaseDC(dialog, dc);
  // lfHeight is negative for a character height, so its negation is the pixel size asked for.
  std::fwprintf(stderr, L"dialog font \"%ls\" %ld px is drawn as \"%ls\" at %u dpi\n",
                asked.lfFaceName, -asked.lfHeight, drawn.c_str(), GetDpiForWindow(dialog));
}

// Runs in two rounds: first with an empty store, for the welcome, then with five tokens. It
// returns 1 if the environment failed or any save failed.
int Shoot(const std::filesystem::path& folder, const std::wstring& suffix) {
  ov::test::CoreEnvironment core;
  if (core.initialized != OV_OK) return 1;
  // 2026-12-10 09:30:20 UTC: ten seconds into a time step.
  core.clock.now = 1796895020;
  // Boxes are not waited for: every question is answered Yes.
  SetBoxAnswerer([](const BoxRequest&) { return IDOK; });
  // The first window is destroyed at the end of its block, before the tokens are made. The second
  // window then starts on a store that holds them.
  bool failed = false;
  {
    MainWindow window;
    window.setExitHandler([](int) {});
    ShowWindow(window.hwnd(), SW_SHOW);
    SetForegroundWindow(window.hwnd());
    Shooter shooter(window, folder, suffix);
    window.start();
    shooter.pump();
    ReportFont(window.hwnd());
    shooter.save("welcome");
    failed |= shooter.failed();
  }

  ov::test::MakeActivatedToken("Work VPN", ov::test::kEventPolicy);
  ov::test::MakeActivatedToken("Bank", ov::test::kTimePolicy);
  ov::test::MakeActivatedToken("Build server", ov::test::kPinPolicy, "1234");
  ov::test::MakeInstalledToken("Laptop");
  ov::test::MakeActivatedToken(
      "Mail", ov::test::Formulate({{"mode", 0}, {"pinlen", 4}, {"maxattacks", 10}}), "1234");
  // Two wrong PINs are spent on this token before the window opens, ahead of the pin-locked shot.
  OV_CreateInstanceA("Build server", 0);
  OV_ValidatePinA("0000");
  OV_ValidatePinA("0000");
  OV_ReleaseInstance();

  MainWindow window;
  window.setExitHandler([](int) {});
  ShowWindow(window.hwnd(), SW_SHOW);
  SetForegroundWindow(window.hwnd());
  Shooter shooter(window, folder, suffix);
  window.start();
  shooter.pump();
  shooter.save("token-list");
  // Each later shot follows one pattern: reach a screen, save, then Cancel back to the list, so
  // that the next choose finds its rows.
  shooter.choose(L"Work VPN");
  shooter.save("passcode-event");
  shooter.navigate(WM_CONTINUE_MSG, Continue::kTokenInfo);
  shooter.save("token-information");
  shooter.navigate(WM_CANCEL_MSG, Cancel::kToTokenList);
  shooter.choose(L"Bank");
  shooter.save("passcode-time");
  // The same passcode just after its enrollment, whose server's clock was 4 minutes behind (the
  // line on the clock's synchronisation never shows on Windows, which cannot tell).
  shooter.navigate(WM_CANCEL_MSG, Cancel::kToTokenList);
  // The name and the offset are set before choosing, so the reopened passcode reads them. The
  // offset of -240 seconds is the four minutes in the comment.
  Shared().setTokenName(L"Bank");
  Shared().setServerClockOffset(-240);
  shooter.choose(L"Bank");
  shooter.save("passcode-time-clock");
  shooter.navigate(WM_CONTINUE_MSG, Continue::kDeleteConfirm);
  shooter.save("delete-token");
  shooter.navigate(WM_CANCEL_MSG, Cancel::kToTokenList);
  shooter.choose(L"Laptop");
  shooter.save("inactive-token");
  shooter.navigate(WM_CANCEL_MSG, Cancel::kToTokenList);
  // code.c_str() viewed as a string_view stops at the first null, so the buffer's unused zeros are
  // not assigned.
  std::wstring code(OV_ACTIVATION_CODE_SIZE, L'\0');
  OV_CreateInstanceW(L"Laptop", 0);
  Shared().setTokenName(L"Laptop");
  OV_GenerateActivationCodeW(nullptr, code.data());
  Shared().g_szActivationCode.assign(std::wstring_view(code.c_str()));
  shooter.navigate(WM_CONTINUE_MSG, Continue::kActivationCode);
  shooter.save("activation-code");
  shooter.navigate(WM_CANCEL_MSG, Cancel::kToTokenList);
  shooter.navigate(WM_CONTINUE_MSG, Continue::kApplicationInfo);
  shooter.save("application-information");
  shooter.navigate(WM_CANCEL_MSG, Cancel::kToTokenList);
  shooter.choose(L"Build server");
  shooter.save("pin-locked");
  shooter.navigate(WM_CANCEL_MSG, Cancel::kToTokenList);
  shooter.choose(L"Mail");
  // A wrong PIN is sent so that pin-entry shows the refusal on the message line. With no active
  // screen, the shot is taken anyway.
  if (Win32Screen* pin = window.activeScreen()) {
    SetDlgItemTextW(pin->hwnd(), IDC_FIELD, L"9999");
    SendMessageW(GetDlgItem(pin->hwnd(), IDC_PIN_CONTINUE), BM_CLICK, 0, 0);
    shooter.pump();
  }
  shooter.save("pin-entry");
  shooter.navigate(WM_CANCEL_MSG, Cancel::kToTokenList);
  shooter.navigate(WM_CONTINUE_MSG, Continue::kTokenName);
  shooter.save("token-name");
  // A new instance under a new name, for the enrollment screens that follow.
  OV_CreateInstanceW(L"Kelsa Orvanti", 0);
  Shared().setTokenName(L"Kelsa Orvanti");
  shooter.navigate(WM_CONTINUE_MSG, Continue::kEnrollmentMethod);
  shooter.save("enrollment-choice");
  Shared().g_szEnrollmentUrl.assign(std::wstring_view(L"https://enroll.example.com/dskpp"));
  shooter.navigate(WM_CONTINUE_MSG, Continue::kCredentials);
  shooter.save("credentials");
  // The question that names the server before anything is sent to it.
  if (Win32Screen* credentials = window.activeScreen()) {
    // The same value goes in both fields before Continue. The box that follows is answered by the
    // answerer set above, so the run never waits on it.
    SetDlgItemTextW(credentials->hwnd(), IDC_FIRST, L"dave");
    SetDlgItemTextW(credentials->hwnd(), IDC_SECOND, L"dave");
    SendMessageW(GetDlgItem(credentials->hwnd(), IDC_CRED_CONTINUE), BM_CLICK, 0, 0);
    shooter.pump();
  }
  shooter.save("credentials-confirm");
  // The PIN rules the soft-PIN screen shows: from 4 to 8 characters, complexity 1.
  Shared().g_nSoftPinMinLength = 4;
  Shared().g_nSoftPinMaxLength = 8;
  Shared().g_nSoftPinComplexity = 1;
  shooter.navigate(WM_CONTINUE_MSG, Continue::kSoftPin);
  shooter.save("soft-pin");
  // The answerer is cleared here, so no box after Shoot is answered automatically.
  SetBoxAnswerer({});
  return failed || shooter.failed() ? 1 : 0;
}

}  // namespace

// Returns 2 unless given exactly two arguments, 1 if any step failed, and 0 when every screen was
// written.
int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ov_win32_screenshots OUTPUT-FOLDER SUFFIX\n");
    return 2;
  }
  // The private home lasts the whole run. COM is set up apartment-threaded before WritePng creates
  // WIC objects, and the list-view class is registered before any window builds its token list.
  ov::test::PrivateHome home;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  // Succeeds when the folder already exists and throws on failure.
  std::filesystem::create_directories(argv[1]);
  const int result = Shoot(argv[1], argv[2]);
  CoUninitialize();
  return result;
}
