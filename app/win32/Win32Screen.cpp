/*
 * Binds a platform-neutral ScreenModel to a modeless dialog. The constructor makes this object the
 * model's Effects and creates the dialog, passing `this` through WM_INITDIALOG into DWLP_USER;
 * DialogProc then routes every later message to handle. Each handled command, notification, timer
 * and delivered task is followed by refresh, so the controls always show the model's state after
 * it changes. Effects run through the window: navigation is posted to the navigation window, and
 * timers are dialog timers with a set marking the single-shot ones. Delivered tasks wait in a
 * mutex-guarded queue and run one per WM_OV_DELIVER.
 */
#include "app/win32/Win32Screen.h"

#include <commctrl.h>

#include <utility>

#include "app/core/AppLog.h"
#include "app/core/SharedValues.h"
#include "app/win32/Look.h"
#include "app/win32/MessageBoxes.h"
#include "app/win32/SecretClipboard.h"

namespace ov::app::win32 {

std::wstring Wide(const Text& text) { return FromUtf8(text.str()); }

std::wstring WindowText(HWND control) {
  const int length = GetWindowTextLengthW(control);
  // One extra slot for the null GetWindowTextW writes, dropped by the resize: a length of 4 gives
  // a buffer of 5 and then a string of 4.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// A null model is replaced by a plain ScreenModel, so m_model is set before setEffects and every
// later use.
Win32Screen::Win32Screen(HWND navigation, int templateId, std::unique_ptr<ScreenModel> model,
                         HWND parent)
    : m_model(model ? std::move(model) : std::make_unique<ScreenModel>()),
      m_navigation(navigation) {
  m_model->setEffects(this);
  // `this` arrives as WM_INITDIALOG's lParam; messages sent before it find DWLP_USER zero and get
  // FALSE.
  m_hwnd = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId),
                              parent != nullptr ? parent : navigation, &Win32Screen::DialogProc,
                              reinterpret_cast<LPARAM>(this));
  look::Apply(m_hwnd);
}

Win32Screen::~Win32Screen() {
  // The model may stop timers while it goes; they are this dialog's and go with it.
  m_model->setEffects(nullptr);
  if (m_hwnd != nullptr) {
    // Cleared first so the messages DestroyWindow sends find no object and are not forwarded into
    // a subclass that is already destroyed.
    SetWindowLongPtrW(m_hwnd, DWLP_USER, 0);
    DestroyWindow(m_hwnd);
  }
}

void Win32Screen::place(const RECT& area, HWND after) {
  RECT before{};
  // The width before the move; fitControls narrows controls only when the new width is smaller.
  GetClientRect(m_hwnd, &before);
  SetWindowPos(m_hwnd, after, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_NOACTIVATE);
  fitControls(before.right);
}

void Win32Screen::fitControls(int templateWidth) {
  // A template made for the whole width shown beside the side bar: a control that would run
  // past the narrower edge ends at the screen's margin instead, so its text wraps.
  RECT client{};
  GetClientRect(m_hwnd, &client);
  if (client.right >= templateWidth) return;
  // 12 dialog units converted to pixels, so the margin scales with the dialog's font.
  RECT margin{0, 0, 12, 0};
  MapDialogRect(m_hwnd, &margin);
  const int edge = client.right - margin.right;
  for (HWND child = GetWindow(m_hwnd, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    RECT box{};
    GetWindowRect(child, &box);
    // Screen coordinates to the dialog's client area; the RECT is passed as its two corner points.
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&box), 2);
    // Only controls crossing the edge shrink; those wholly past it keep their size. With a 400 px
    // client and an 18 px margin the edge is 382, so a control from 300 to 450 gets width 82.
    if (box.right > edge && box.left < edge) {
      SetWindowPos(child, nullptr, 0, 0, edge - box.left, box.bottom - box.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

void Win32Screen::createScreen(int dialogType, int) {
  AppLog log("CRHGenericChildDialog::CRHCreateGenericChildDialog");
  log.Number("m_DialogType", dialogType);
  // Model set-up first, then the controls from it, then drawing, then showing, which also sets the
  // focus.
  m_model->m_DialogType = dialogType;
  m_model->create();
  OnInitDialog();
  refresh();
  ShowChildDialog(true);
}

void Win32Screen::ShowChildDialog(bool show) {
  if (show) {
    // The window is shown before the focus is set, since focusInitial skips controls that are not
    // visible; on hiding, the model hears first.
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
  // Only hides: the window lives on until the destructor, so createScreen can use it again.
  ShowWindow(m_hwnd, SW_HIDE);
}

void Win32Screen::focusInitial() {
  // 0 means no control takes the focus.
  if (const int id = initialFocus()) {
    if (HWND control = item(id); control != nullptr && IsWindowVisible(control)) SetFocus(control);
  }
}

void Win32Screen::showErrorMessage() {
  // Called by the router outside any dialog handler, so each of these redraws itself.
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
  // Posted, not sent, so the handler that asked returns before the navigation runs.
  PostMessageW(m_navigation, WM_OV_NAVIGATE, static_cast<WPARAM>(message), code);
}

void Win32Screen::runTimer(int id, int milliseconds, bool singleShot) {
  if (singleShot) {
    // The set tells the WM_TIMER handler whether to kill the timer; SetTimer with an existing ID
    // replaces that timer.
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
  // Information and any other value get the information icon.
  return MB_OK | MB_ICONINFORMATION;
}
}  // namespace

void Win32Screen::showMessage(MessageKind kind, const std::string& text,
                              const std::string& caption) {
  // Owned by the top-level window, so the box is modal to the whole application.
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
  // From any thread; the dialog runs it on the window's thread after the current handler. The
  // task waits in the screen's own queue, so one posted to a screen that goes is freed with it.
  {
    // The mutex is needed because deliver may run on any thread; one post per task keeps the count
    // of messages equal to the count of tasks.
    std::lock_guard lock(m_deliveredMutex);
    m_delivered.push_back(std::move(task));
  }
  PostMessageW(m_hwnd, WM_OV_DELIVER, 0, 0);
}

void Win32Screen::runDelivered() {
  std::function<void()> task;
  {
    std::lock_guard lock(m_deliveredMutex);
    // An extra message with an empty queue does nothing.
    if (m_delivered.empty()) return;
    task = std::move(m_delivered.front());
    m_delivered.pop_front();
  }
  // Run outside the lock, so the task can itself call deliver without deadlock.
  task();
}

void Win32Screen::setText(int id, const Text& text) {
  SetDlgItemTextW(m_hwnd, id, Wide(text).c_str());
}

void Win32Screen::drawField(int id, std::wstring_view wanted) {
  HWND field = item(id);
  std::wstring current = WindowText(field);
  if (current != wanted) {
    m_drawingField = true;
    // Old text replaced by as many spaces first, so the edit's buffer is overwritten before the
    // new text: "1234" becomes four spaces, then `wanted`.
    if (!current.empty()) SetWindowTextW(field, std::wstring(current.size(), L' ').c_str());
    std::wstring shown(wanted);
    SetWindowTextW(field, shown.c_str());
    SecretText::Wipe(shown);
    m_drawingField = false;
  }
  SecretText::Wipe(current);
}

void Win32Screen::setVisible(int id, bool visible) {
  ShowWindow(item(id), visible ? SW_SHOW : SW_HIDE);
}

INT_PTR CALLBACK Win32Screen::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // FALSE means the system sets no default focus; focusInitial does that when the screen is
    // shown.
    SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    return FALSE;
  }
  auto* self = reinterpret_cast<Win32Screen*>(GetWindowLongPtrW(hwnd, DWLP_USER));
  return self != nullptr ? self->handle(message, wParam, lParam) : FALSE;
}

INT_PTR Win32Screen::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Unhandled commands return FALSE and keep the dialog's default handling.
      if (OnCommand(LOWORD(wParam), HIWORD(wParam))) {
        refresh();
        return TRUE;
      }
      return FALSE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(look::BrushOf(background()));
    case WM_CTLCOLORSTATIC: {
      const auto dc = reinterpret_cast<HDC>(wParam);
      const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
      // The subclass's brush wins; otherwise colours come from the control's role.
      if (HBRUSH own = OnStaticColour(dc, id)) return reinterpret_cast<INT_PTR>(own);
      return reinterpret_cast<INT_PTR>(look::StaticColours(dc, look::RoleOf(id), background()));
    }
    case WM_DRAWITEM:
      return look::DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)) ? TRUE : FALSE;
    case WM_DPICHANGED_AFTERPARENT:
      // Moved to a screen of another scale: the fonts of the new DPI.
      look::Apply(m_hwnd);
      InvalidateRect(m_hwnd, nullptr, TRUE);
      return TRUE;
    case WM_NOTIFY: {
      auto& header = *reinterpret_cast<NMHDR*>(lParam);
      if (look::AnswerTooltip(header)) return TRUE;
      if (OnNotify(header)) {
        refresh();
        return TRUE;
      }
      return FALSE;
    }
    case WM_TIMER: {
      const int id = static_cast<int>(wParam);
      // Killed before the model fires, so a timer the model re-arms under the same ID in fireTimer
      // survives.
      if (m_singleShot.erase(id) != 0) KillTimer(m_hwnd, wParam);
      m_model->fireTimer(id);
      refresh();
      return TRUE;
    }
    case WM_OV_DELIVER:
      runDelivered();
      // The task may change the model, so its state is drawn after it.
      refresh();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace ov::app::win32
