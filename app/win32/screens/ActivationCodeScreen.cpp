/*
 * Draws ActivationCodeModel into the code dialog. refresh reads the model and writes every
 * control. It rewrites the code only when the model's code version has changed and makes a new
 * code font only when the size changes: 24 for a passcode, 12 otherwise. Before drawing, it checks
 * SecretClipboard and tells the model when a code the note claims is on the clipboard has gone.
 * Copy clicks and Ctrl+C both go to the model's copyCode. The screen owns the black brush and the
 * code font and deletes both in its destructor.
 */
#include "app/win32/screens/ActivationCodeScreen.h"

#include <string>

#include "app/core/screens/ActivationCodeModel.h"
#include "app/win32/Look.h"
#include "app/win32/SecretClipboard.h"
#include "app/win32/resource.h"

namespace ov::app::win32 {

using Model = ActivationCodeModel;

ActivationCodeScreen::ActivationCodeScreen(HWND navigation, HWND parent)
    : Win32Screen(navigation, IDD_CODE, std::make_unique<Model>(), parent),
      m_codeBackground(CreateSolidBrush(RGB(0, 0, 0))) {
  // Fixed labels, set once here rather than on every refresh.
  SetDlgItemTextW(hwnd(), IDC_NEXT_LABEL, Wide(Text::Of(177)).c_str());
  SetDlgItemTextW(hwnd(), IDC_SECONDS_LABEL, Wide(Text::Of(214)).c_str());
  SetDlgItemTextW(hwnd(), IDC_CODE_CANCEL_BUTTON, Wide(Text::Of(109)).c_str());
  SetDlgItemTextW(hwnd(), IDC_COPY_BUTTON, Wide(Text::Of(kStrCopy)).c_str());
}

ActivationCodeScreen::~ActivationCodeScreen() {
  DeleteObject(m_codeBackground);
  if (m_codeFont != nullptr) DeleteObject(m_codeFont);
}

void ActivationCodeScreen::showCode() {
  // Recorded so refresh rewrites the control only when the model's code changes.
  m_shownVersion = ModelOf<Model>(*this).codeVersion();
  // The control's text is the only copy besides the model's; it is replaced, never kept.
  SetDlgItemTextW(hwnd(), IDC_CODE, ModelOf<Model>(*this).code().c_str());
}

void ActivationCodeScreen::refresh() {
  Model& state = ModelOf<Model>(*this);
  // Checked before drawing, so the note's visibility below already reflects what the clipboard
  // holds.
  if (state.clipboardNoteShown && !SecretClipboard::Instance().holdsSecret()) {
    state.OnSecretGone();
  }
  const int codeSize = state.isPasscode() ? 24 : 12;
  // m_codeFontSize starts at 0, so the first refresh always makes the font.
  if (codeSize != m_codeFontSize) {
    m_codeFontSize = codeSize;
    if (m_codeFont != nullptr) DeleteObject(m_codeFont);
    // In the application's face, at the window's DPI.
    m_codeFont = look::FontsFor(hwnd()).make(codeSize, true);
    SendDlgItemMessageW(hwnd(), IDC_CODE, WM_SETFONT, reinterpret_cast<WPARAM>(m_codeFont), TRUE);
  }
  if (m_shownVersion != state.codeVersion()) showCode();
  setText(IDC_CODE_HEADLINE, state.headline);
  setVisible(IDC_CODE_HEADLINE, state.headlineShown);
  setText(IDC_CODE_TITLE, state.title);
  setText(IDC_HINT, state.hint);
  setVisible(IDC_HINT, state.hintShown);
  setText(IDC_CLIPBOARD_NOTE, state.clipboardNote);
  setVisible(IDC_CLIPBOARD_NOTE, state.clipboardNoteShown);
  setText(IDC_CONTINUE_BUTTON, state.continueText);
  EnableWindow(item(IDC_CONTINUE_BUTTON), state.continueEnabled);
  setVisible(IDC_CONTINUE_BUTTON, state.continueShown);
  setVisible(IDC_CODE_CANCEL_BUTTON, state.cancelShown);
  for (int id : {IDC_NEXT_LABEL, IDC_SECONDS, IDC_SECONDS_LABEL})
    setVisible(id, state.counterShown);
  // The count is written even while hidden.
  SetDlgItemTextW(hwnd(), IDC_SECONDS, FromUtf8(state.counterText()).c_str());
  setText(IDC_CLOCK_NOTE, state.clockNote);
  setVisible(IDC_CLOCK_NOTE, !state.clockNote.empty());
  // The visibility check is needed because the lines above may just have hidden the button.
  if (state.takeFocusRequest() == Model::Control::Continue &&
      IsWindowVisible(item(IDC_CONTINUE_BUTTON))) {
    SetFocus(item(IDC_CONTINUE_BUTTON));
  }
}

void ActivationCodeScreen::ShowChildDialog(bool show) {
  Model& state = ModelOf<Model>(*this);
  // The model hears of hiding before the base hides, and of showing after the base shows.
  if (!show) state.OnShowing(false);
  Win32Screen::ShowChildDialog(show);
  if (show) state.OnShowing(true);
  refresh();
  // Focus again after refresh: the Continue button may only become visible during it.
  if (show) focusInitial();
}

void ActivationCodeScreen::DestroyChildDialog() {
  Win32Screen::DestroyChildDialog();
  // The model let go of the code: so does the control.
  refresh();
}

int ActivationCodeScreen::initialFocus() const {
  // Only Continue maps to a control; anything else gives 0, no focus.
  return ModelOf<Model>(*this).initialFocus() == Model::Control::Continue ? IDC_CONTINUE_BUTTON : 0;
}

bool ActivationCodeScreen::OnCommand(int id, int notification) {
  // Other notifications fall through to the dialog's default handling.
  if (notification != BN_CLICKED) return false;
  Model& state = ModelOf<Model>(*this);
  switch (id) {
    case IDC_CONTINUE_BUTTON:
      state.OnBnClickedContinuebtn();
      return true;
    case IDC_CODE_CANCEL_BUTTON:
      state.OnBnClickedCancelbtn();
      return true;
    case IDC_COPY_BUTTON:
      state.copyCode();
      return true;
    default:
      return false;
  }
}

bool ActivationCodeScreen::onKey(HWND, WPARAM virtualKey) {
  // The high bit of GetKeyState means Ctrl is down; a plain C is left for the control.
  if (virtualKey != 'C' || (GetKeyState(VK_CONTROL) & 0x8000) == 0) return false;
  ModelOf<Model>(*this).copyCode();
  // onKey comes from outside handle's message path, so it redraws itself.
  refresh();
  return true;
}

HBRUSH ActivationCodeScreen::OnStaticColour(HDC dc, int id) {
  // Other statics get null and so the look's colours.
  if (id != IDC_CODE) return nullptr;
  // The code in white on black.
  SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
  SetBkColor(dc, RGB(0, 0, 0));
  // The brush must outlive this call: it is a member, deleted in the destructor.
  return m_codeBackground;
}

}  // namespace ov::app::win32
