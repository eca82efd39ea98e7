/*
 * Drives the one-field dialog from a PinOperationModel. refresh draws the model's headline, label,
 * masking, limit, field text, hint, message and button states. The handlers pass Enter, arrow
 * keys, Escape, edits and clicks to the model. The model asks for a focus move by changing its
 * focusRequest number. refresh compares that number with m_focusRequest and moves the focus once
 * per change: before drawing when the target is the dialog itself, after drawing otherwise. Text
 * read from the field is wiped once the model has it.
 */
#include "app/win32/screens/PinOperationScreen.h"

#include <string>

#include "app/core/SharedValues.h"
#include "app/core/screens/PinOperationModel.h"
#include "app/win32/resource.h"

namespace ov::app::win32 {

using Model = PinOperationModel;

namespace {

// The field's text; the caller wipes it.
std::wstring FieldText(HWND field) { return WindowText(field); }

}  // namespace

PinOperationScreen::PinOperationScreen(HWND navigation, HWND parent)
    : Win32Screen(navigation, IDD_PIN, std::make_unique<Model>(), parent) {}

// Screen maps to 0, meaning the dialog itself rather than a control takes the focus.
int PinOperationScreen::controlId(int control) const {
  switch (static_cast<Model::Control>(control)) {
    case Model::Control::Field:
      return IDC_FIELD;
    case Model::Control::Continue:
      return IDC_PIN_CONTINUE;
    case Model::Control::Cancel:
      return IDC_PIN_CANCEL;
    case Model::Control::Screen:
      break;
  }
  return 0;
}

int PinOperationScreen::initialFocus() const {
  return controlId(static_cast<int>(ModelOf<Model>(*this).initialFocus()));
}

void PinOperationScreen::setURLEnrollmentString(std::wstring_view text) {
  ModelOf<Model>(*this).setURLEnrollmentString(text);
}

void PinOperationScreen::refresh() {
  const Model& model = ModelOf<Model>(*this);
  // The stored number is updated even while hidden, so a request made out of sight is used up and
  // not replayed later.
  const bool newFocus = model.focusRequest() != m_focusRequest;
  m_focusRequest = model.focusRequest();
  const bool moveFocus = newFocus && IsWindowVisible(hwnd());
  // The focus leaves the field before it closes; the dialog would hand it on to a button.
  if (moveFocus && model.focus() == Model::Control::Screen) SetFocus(hwnd());
  setText(IDC_PIN_HEADLINE, model.headline());
  setText(IDC_FIELD_LABEL, model.fieldLabel());
  HWND field = item(IDC_FIELD);
  SendMessageW(field, EM_SETPASSWORDCHAR, model.masked() ? L'\u25CF' : 0, 0);
  SendMessageW(field, EM_SETLIMITTEXT, static_cast<WPARAM>(model.maxLength()), 0);
  EnableWindow(field, model.fieldEnabled());
  drawField(IDC_FIELD, model.field().view());
  setText(IDC_PIN_HINT, model.hint());
  setVisible(IDC_PIN_HINT, model.hintVisible());
  setText(IDC_MESSAGE, model.message());
  setText(IDC_PIN_CONTINUE, model.continueText());
  EnableWindow(item(IDC_PIN_CONTINUE), model.continueEnabled());
  setText(IDC_PIN_CANCEL, model.cancelText());
  setVisible(IDC_PIN_CANCEL, model.cancelVisible());
  // This runs after the enabled and visible states are set, so the target already is as the model
  // wants it.
  if (moveFocus && model.focus() != Model::Control::Screen) {
    SetFocus(item(controlId(static_cast<int>(model.focus()))));
  }
  InvalidateRect(field, nullptr, TRUE);
}

void PinOperationScreen::ShowChildDialog(bool show) {
  Win32Screen::ShowChildDialog(show);
  if (show) {
    // An initialFocus of 0 (Screen) puts the focus on the dialog window itself.
    if (initialFocus() == 0) SetFocus(hwnd());
    ModelOf<Model>(*this).OnShown();
    refresh();
  }
}

void PinOperationScreen::DestroyChildDialog() {
  Win32Screen::DestroyChildDialog();
  refresh();
}

bool PinOperationScreen::onEscape() {
  // Returns the model's verdict, so an Escape the model does not use can still be handled further
  // up.
  const bool used = ModelOf<Model>(*this).OnEscape();
  refresh();
  return used;
}

bool PinOperationScreen::onKey(HWND target, WPARAM virtualKey) {
  if (target != item(IDC_FIELD)) return false;
  Model& model = ModelOf<Model>(*this);
  if (virtualKey == VK_RETURN) {
    const bool used = model.OnFieldKey(Model::FieldKey::Enter);
    refresh();
    return used;
  }
  // Arrow keys are reported to the model but return false, so the edit control still moves its
  // caret.
  if (virtualKey == VK_LEFT || virtualKey == VK_RIGHT || virtualKey == VK_UP ||
      virtualKey == VK_DOWN) {
    model.OnFieldKey(Model::FieldKey::Arrow);
  }
  return false;
}

bool PinOperationScreen::OnCommand(int id, int notification) {
  Model& model = ModelOf<Model>(*this);
  if (id == IDC_FIELD && notification == EN_CHANGE) {
    // The view's own drawing is the model's text already (or the blank that wipes the control's
    // buffer on the way): only the user's changes go to the model, and they are activity.
    if (drawingField()) return false;
    std::wstring text = FieldText(item(IDC_FIELD));
    // If the text equals the model's, nothing is sent and false is returned, so the notification
    // does not count as activity.
    const bool changed = !(model.field() == text);
    if (changed) model.OnEditChange(text, true);
    SecretText::Wipe(text);
    return changed;
  }
  if (notification != BN_CLICKED) return false;
  if (id == IDC_PIN_CONTINUE) {
    // Continue hands over the control's current text, and that copy is wiped right after.
    std::wstring text = FieldText(item(IDC_FIELD));
    model.OnBnClickedContinuebtn(text);
    SecretText::Wipe(text);
    return true;
  }
  if (id == IDC_PIN_CANCEL) {
    model.OnBnClickedCancelbtn();
    return true;
  }
  return false;
}

}  // namespace ov::app::win32
