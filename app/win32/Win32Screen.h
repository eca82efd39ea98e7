// The base of every screen's Win32 view: a child dialog from its template, made once over the main
// window's placeholder and shown, hidden and set up again as the router asks. It owns the screen's
// model, draws the model's state (refresh) after every handler, forwards the controls' commands and
// carries out the model's effects: navigation and delivered tasks are posted, so the handler that
// asked finishes first; timers are the dialog's SetTimer IDs; boxes go through MessageBoxes.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "app/core/Router.h"
#include "app/core/ScreenModel.h"

namespace ov::app::win32 {

// Posted to the main window: wParam the navigation message, lParam its code.
inline constexpr UINT WM_OV_NAVIGATE = WM_APP + 1;
// Posted to a screen: run the next task of its delivered queue.
inline constexpr UINT WM_OV_DELIVER = WM_APP + 2;

// A Text of the core as the window's string.
std::wstring Wide(const Text& text);
// A control's window text.
std::wstring WindowText(HWND control);

class Win32Screen : public Effects, public ScreenSlot {
 public:
  // `templateId` is the screen's dialog; `navigation` the window that receives its navigation
  // messages (the main window), which also parents the screen unless `parent` is given (a half of
  // a side-by-side pair).
  Win32Screen(HWND navigation, int templateId, std::unique_ptr<ScreenModel> model,
              HWND parent = nullptr);
  ~Win32Screen() override;
  Win32Screen(const Win32Screen&) = delete;
  Win32Screen& operator=(const Win32Screen&) = delete;

  HWND hwnd() const { return m_hwnd; }
  HWND item(int id) const { return GetDlgItem(m_hwnd, id); }
  // Places the screen over `area` of its parent, after `after` in the tab order (HWND_BOTTOM:
  // last).
  void place(const RECT& area, HWND after = HWND_BOTTOM);

  // ScreenSlot.
  void createScreen(int dialogType, int sideBar) override;
  void ShowChildDialog(bool show) override;
  void DestroyChildDialog() override;
  bool isCreated() const override { return m_model->isCreated(); }
  ScreenModel& model() const override { return *m_model; }
  void focusInitial() override;
  void showErrorMessage() override;
  void showInvalidPINError() override;
  void ClearMessageLine() override;
  void ResetForReentry() override;
  bool confirmBack() override;
  bool isBusy() const override { return m_model->isBusy(); }
  bool onEscape() override { return false; }
  // The clipboard's content changed (anyone's copy, or ours taken off).
  virtual void onClipboardChanged() {}
  // A key pressed on `target` (a control of this screen) that the router left alone; true when
  // the screen used it (Enter in a field, Ctrl+C on a code).
  virtual bool onKey(HWND target, WPARAM virtualKey) {
    (void)target;
    (void)virtualKey;
    return false;
  }

  // Effects.
  void post(int message, int code) override;
  void runTimer(int id, int milliseconds, bool singleShot) override;
  void cancelTimer(int id) override;
  void showMessage(MessageKind kind, const std::string& text, const std::string& caption) override;
  bool ask(const std::string& text, const std::string& caption) override;
  void copySecret(std::string_view text) override;
  void clearSecret() override;
  std::string clipboardText() override;
  void clearClipboard() override;
  void deliver(std::function<void()> task) override;

 protected:
  // Sets the controls up after the model's set-up; draws the model's state into the controls.
  virtual void OnInitDialog() {}
  virtual void refresh() {}
  // A control's command (BN_CLICKED and the like); true when handled.
  virtual bool OnCommand(int id, int notification) {
    (void)id;
    (void)notification;
    return false;
  }
  // The colours of a static control: a brush, or null for the dialog's own.
  virtual HBRUSH OnStaticColour(HDC dc, int id) {
    (void)dc;
    (void)id;
    return nullptr;
  }
  // The screen's background (the dialog and its statics).
  virtual COLORREF background() const { return RGB(255, 255, 255); }
  // A control's WM_NOTIFY; true when handled.
  virtual bool OnNotify(const NMHDR& header) {
    (void)header;
    return false;
  }

 public:
  // The control that takes the focus when the screen is shown, or 0.
  virtual int initialFocus() const { return 0; }

 protected:
  void setText(int id, const Text& text);
  void setVisible(int id, bool visible);
  // Sets edit box `id` to `wanted` when it shows something else, leaving no copy of either text
  // behind (the box's old buffer is overwritten first: it may have held a PIN or password). The
  // box's own change notice from this set is not the user's typing: drawingField() says so.
  void drawField(int id, std::wstring_view wanted);
  bool drawingField() const { return m_drawingField; }

 private:
  static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
  INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

  std::unique_ptr<ScreenModel> m_model;
  HWND m_navigation;
  HWND m_hwnd = nullptr;
  void runDelivered();
  void fitControls(int templateWidth);

  std::set<int> m_singleShot;
  bool m_drawingField = false;
  std::mutex m_deliveredMutex;
  std::deque<std::function<void()>> m_delivered;
};

// The screen's model as its own type.
template <typename M>
M& ModelOf(const Win32Screen& screen) {
  return static_cast<M&>(screen.model());
}

}  // namespace ov::app::win32
