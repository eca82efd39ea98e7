/*
 * Binds the credentials dialog to an AutoEnrollmentModel. The constructor sets the fixed texts.
 * refresh copies the model's labels, masking, length limits, field texts, visibility, busy state
 * and focus onto the controls. The command, key and escape handlers pass the user's actions to the
 * model. Two members remember what was last drawn: the marquee is switched only when the busy
 * state flips, and the focus moves only on a new request from the model. Text copied from the
 * model or read from a field is wiped once it has been used.
 */
#include "app/win32/screens/AutoEnrollmentScreen.h"

#include <commctrl.h>

#include "app/core/screens/AutoEnrollmentModel.h"
#include "app/win32/resource.h"

namespace ov::app::win32 {

using Model = AutoEnrollmentModel;

AutoEnrollmentScreen::AutoEnrollmentScreen(HWND navigation)
    : Win32Screen(navigation, IDD_CREDENTIALS, std::make_unique<Model>()) {
  setText(IDC_CRED_HEADLINE, Text::Of(115));
  setText(IDC_SECOND_LABEL, Text::Of(117));
  setText(IDC_STATUS, Text::Of(kStrEnrolling));
  // The bar has no end to show: the server answers when it answers. Its name is what it shows.
  SetDlgItemTextW(hwnd(), IDC_PROGRESS, Wide(Text::Of(kStrEnrolling)).c_str());
  setText(IDC_CRED_CONTINUE, Text::Of(106));
  setText(IDC_CRED_CANCEL, Text::Of(109));
}

AutoEnrollmentScreen::~AutoEnrollmentScreen() {
  // The exchange is given up before this screen, which would receive its outcome, goes.
  model().destroy();
}

// Maps a Model::Control value, passed as an int, to its dialog control ID. None, or any value
// outside the listed cases, falls through to 0, which the callers treat as no control.
int AutoEnrollmentScreen::controlId(int control) const {
  switch (static_cast<Model::Control>(control)) {
    case Model::Control::First:
      return IDC_FIRST;
    case Model::Control::Second:
      return IDC_SECOND;
    case Model::Control::Continue:
      return IDC_CRED_CONTINUE;
    case Model::Control::Cancel:
      return IDC_CRED_CANCEL;
    case Model::Control::None:
      break;
  }
  return 0;
}

// Gives 0 when the model names None, so no field or button is picked for the first focus.
int AutoEnrollmentScreen::initialFocus() const {
  return controlId(static_cast<int>(ModelOf<Model>(*this).initialFocus()));
}

void AutoEnrollmentScreen::refresh() {
  const Model& model = ModelOf<Model>(*this);
  const bool busy = model.isBusy();
  setText(IDC_FIRST_LABEL, model.firstLabel);
  HWND first = item(IDC_FIRST);
  HWND second = item(IDC_SECOND);
  // A password character of 0 shows the text plainly. Setting it on every refresh lets the same
  // field ask a masked or an unmasked question, as the model decides.
  SendMessageW(first, EM_SETPASSWORDCHAR, model.firstMasked ? L'\u25CF' : 0, 0);
  SendMessageW(first, EM_SETLIMITTEXT, static_cast<WPARAM>(model.firstMaxLength), 0);
  SendMessageW(second, EM_SETLIMITTEXT, static_cast<WPARAM>(model.secondMaxLength), 0);
  {
    // A copy of the secret only for the moment it is drawn.
    std::wstring wanted(model.first.view());
    // drawField is the view's own write, so OnCommand ignores the EN_CHANGE it raises.
    drawField(IDC_FIRST, wanted);
    SecretText::Wipe(wanted);
    wanted.assign(model.second.view());
    drawField(IDC_SECOND, wanted);
    SecretText::Wipe(wanted);
  }
  setVisible(IDC_FIRST_LABEL, model.firstVisible);
  setVisible(IDC_FIRST, model.firstVisible);
  setVisible(IDC_SECOND_LABEL, model.secondVisible);
  setVisible(IDC_SECOND, model.secondVisible);
  // While the exchange runs, neither field takes input.
  EnableWindow(first, !busy);
  EnableWindow(second, !busy);
  setText(IDC_RULE, model.rule);
  setVisible(IDC_RULE, !model.rule.empty());
  setText(IDC_CRED_ERROR, model.error);
  setText(IDC_QUESTION, model.question);
  setVisible(IDC_QUESTION, !model.question.empty());
  setVisible(IDC_STATUS, busy);
  setVisible(IDC_PROGRESS, busy);
  // PBM_SETMARQUEE starts or stops the animation, with 30 ms between steps. Sending it only when
  // busy changes keeps each refresh from restarting the bar.
  if (busy != m_drawnBusy) {
    m_drawnBusy = busy;
    SendDlgItemMessageW(hwnd(), IDC_PROGRESS, PBM_SETMARQUEE, busy ? TRUE : FALSE, 30);
  }
  setVisible(IDC_CRED_CONTINUE, !busy);
  // focusRequests works as a counter: the focus moves once for each new value, not on every
  // refresh. A request that arrives while the window is hidden is still recorded as drawn, so it
  // is never applied later.
  if (model.focusRequests != m_drawnFocusRequest) {
    m_drawnFocusRequest = model.focusRequests;
    if (const int id = controlId(static_cast<int>(model.focus));
        id != 0 && IsWindowVisible(hwnd())) {
      SetFocus(item(id));
    }
  }
}

// The model learns of the change first, so the refresh that follows draws the state that
// OnShowWindow leaves.
void AutoEnrollmentScreen::ShowChildDialog(bool show) {
  Win32Screen::ShowChildDialog(show);
  ModelOf<Model>(*this).OnShowWindow(show);
  if (show) refresh();
}

void AutoEnrollmentScreen::DestroyChildDialog() {
  Win32Screen::DestroyChildDialog();
  // The model wiped the fields: so do the controls.
  refresh();
}

bool AutoEnrollmentScreen::onEscape() {
  // Escape counts as Cancel only while Cancel is visible. It returns true either way, so the key
  // is always consumed.
  if (IsWindowVisible(item(IDC_CRED_CANCEL))) {
    ModelOf<Model>(*this).OnBnClickedCancel();
    refresh();
  }
  return true;
}

bool AutoEnrollmentScreen::onKey(HWND target, WPARAM virtualKey) {
  // Any other key, or Enter outside the two fields, is left to the caller.
  if (virtualKey != VK_RETURN || (target != item(IDC_FIRST) && target != item(IDC_SECOND))) {
    return false;
  }
  // Continue is hidden while busy (see refresh), so Enter is swallowed then instead of starting a
  // second exchange.
  if (IsWindowVisible(item(IDC_CRED_CONTINUE))) {
    ModelOf<Model>(*this).OnBnClickedContinue();
    refresh();
  }
  return true;
}

bool AutoEnrollmentScreen::OnCommand(int id, int notification) {
  Model& model = ModelOf<Model>(*this);
  if ((id == IDC_FIRST || id == IDC_SECOND) && notification == EN_CHANGE) {
    // The view's own drawing is the model's text already: only the user's typing goes to the
    // model, and a full field may hand the focus on.
    if (drawingField()) return false;
    std::wstring text = WindowText(item(id));
    // The copy read from the control is wiped as soon as the model has taken it, and the change
    // counts as handled.
    model.OnEnChange(id == IDC_FIRST ? Model::Control::First : Model::Control::Second, text, true);
    SecretText::Wipe(text);
    return true;
  }
  if (notification != BN_CLICKED) return false;
  if (id == IDC_CRED_CONTINUE) {
    model.OnBnClickedContinue();
    return true;
  }
  if (id == IDC_CRED_CANCEL) {
    model.OnBnClickedCancel();
    return true;
  }
  return false;
}

}  // namespace ov::app::win32
