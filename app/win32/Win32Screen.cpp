#include "app/win32/Win32Screen.h"

#include <utility>

#include "app/core/AppLog.h"
#include "app/win32/MessageBoxes.h"
#include "app/win32/SecretClipboard.h"

namespace ov::app::win32 {

std::wstring Wide(const Text& text) { return FromUtf8(text.str()); }

std::wstring WindowText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

Win32Screen::Win32Screen(HWND navigation, int templateId, std::unique_ptr<ScreenModel> model,
                         HWND parent)
    : m_model(model ? std::move(model) : std::make_unique<ScreenModel>()),
      m_navigation(navigation) {
  m_model->setEffects(this);
  m_hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId),
                              parent != nullptr ? parent : navigation,
                              &Win32Screen::DialogProc, reinterpret_cast<LPARAM>(this));
}

Win32Screen::~Win32Screen() {
  // The model may stop timers while it goes; they are this dialog's and go with it.
  m_model->setEffects(nullptr);
  if (m_hwnd != nullptr) {
    SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
    DestroyWindow(m_hwnd);
  }
}

void Win32Screen::place(const RECT& area, HWND after) {
  SetWindowPos(m_hwnd, after, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_NOACTIVATE);
}

void Win32Screen::createScreen(int dialogType, int) {
  AppLog log("CRHGenericChildDialog::CRHCreateGenericChildDialog");
  log.Number("m_DialogType", dialogType);
  m_model->m_DialogType = dialogType;
  m_model->create();
  OnInitDialog();
  refresh();
  ShowChildDialog(true);
}

void Win32Screen::ShowChildDialog(bool show) {
  if (show) {
    ShowWindow(m_hwnd, SW_SHOW);
    m_model->show(true);
    focusInitial();
  } else {
    m_model->show(false);
    ShowWindow(m_hwnd, SW_HIDE);
  }
}

void Win32Screen::DestroyChildDialog() {
  m_model->destroy();
  ShowWindow(m_hwnd, SW_HIDE);
}

void Win32Screen::focusInitial() {
  if (const int id = initialFocus()) {
    if (HWND control = item(id); control != nullptr && IsWindowVisible(control)) SetFocus(control);
  }
}

void Win32Screen::showErrorMessage() {
  m_model->showErrorMessage();
  refresh();
}
void Win32Screen::showInvalidPINError() {
  m_model->showInvalidPINError();
  refresh();
}
void Win32Screen::ClearMessageLine() {
  m_model->ClearMessageLine();
  refresh();
}
void Win32Screen::ResetForReentry() {
  m_model->ResetForReentry();
  refresh();
}
bool Win32Screen::confirmBack() {
  const bool leave = m_model->confirmBack();
  refresh();
  return leave;
}

void Win32Screen::post(int message, int code) {
  PostMessageW(m_navigation, WM_OV_NAVIGATE, static_cast<WPARAM>(message), code);
}

void Win32Screen::runTimer(int id, int milliseconds, bool singleShot) {
  if (singleShot) {
    m_singleShot.insert(id);
  } else {
    m_singleShot.erase(id);
  }
  SetTimer(m_hwnd, static_cast<UINT_PTR>(id), static_cast<UINT>(milliseconds), nullptr);
}

void Win32Screen::cancelTimer(int id) {
  KillTimer(m_hwnd, static_cast<UINT_PTR>(id));
  m_singleShot.erase(id);
}

namespace {
UINT BoxType(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error:
      return MB_OK | MB_ICONERROR;
    case MessageKind::Question:
      return MB_OK | MB_ICONQUESTION;
    case MessageKind::Information:
      break;
  }
  return MB_OK | MB_ICONINFORMATION;
}
}  // namespace

void Win32Screen::showMessage(MessageKind kind, const std::string& text,
                              const std::string& caption) {
  ShowBox(GetAncestor(m_hwnd, GA_ROOT), FromUtf8(text), FromUtf8(caption), BoxType(kind));
}

bool Win32Screen::ask(const std::string& text, const std::string& caption) {
  // No is the default: Enter at once must not agree.
  return ShowBox(GetAncestor(m_hwnd, GA_ROOT), FromUtf8(text), FromUtf8(caption),
                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void Win32Screen::copySecret(std::string_view text) {
  SecretClipboard::Instance().copySecret(m_navigation, text);
}

void Win32Screen::clearSecret() { SecretClipboard::Instance().clearIfOurs(); }

std::string Win32Screen::clipboardText() { return SecretClipboard::text(m_navigation); }

void Win32Screen::clearClipboard() { SecretClipboard::clear(m_navigation); }

void Win32Screen::deliver(std::function<void()> task) {
  // From any thread; the dialog runs it on the window's thread after the current handler.
  auto* posted = new std::function<void()>(std::move(task));
  if (!PostMessageW(m_hwnd, WM_OV_DELIVER, 0, reinterpret_cast<LPARAM>(posted))) {
    std::unique_ptr<std::function<void()>> dropped(posted);
  }
}

void Win32Screen::setText(int id, const Text& text) { SetDlgItemTextW(m_hwnd, id, Wide(text).c_str()); }

void Win32Screen::setVisible(int id, bool visible) {
  ShowWindow(item(id), visible ? SW_SHOW : SW_HIDE);
}

INT_PTR CALLBACK Win32Screen::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return FALSE;
  }
  auto* self = reinterpret_cast<Win32Screen*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  if (self == nullptr) {
    if (message == WM_OV_DELIVER) {
      // The screen is gone: the task is dropped.
      std::unique_ptr<std::function<void()>> dropped(reinterpret_cast<std::function<void()>*>(lParam));
      return TRUE;
    }
    return FALSE;
  }
  return self->handle(message, wParam, lParam);
}

INT_PTR Win32Screen::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (OnCommand(LOWORD(wParam), HIWORD(wParam))) {
        refresh();
        return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<INT_PTR>(OnStaticColour(
          reinterpret_cast<HDC>(wParam), GetDlgCtrlID(reinterpret_cast<HWND>(lParam))));
    case WM_NOTIFY:
      if (OnNotify(*reinterpret_cast<const NMHDR*>(lParam))) {
        refresh();
        return TRUE;
      }
      return FALSE;
    case WM_TIMER: {
      const int id = static_cast<int>(wParam);
      if (m_singleShot.erase(id) != 0) KillTimer(m_hwnd, wParam);
      m_model->fireTimer(id);
      refresh();
      return TRUE;
    }
    case WM_OV_DELIVER: {
      std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
      (*task)();
      refresh();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

}  // namespace ov::app::win32
