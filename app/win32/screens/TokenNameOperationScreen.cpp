/*
 * Connects the token-name dialog to a TokenNameOperationModel. The constructor sets the fixed
 * texts and limits the field to the model's kNameMaxLength. refresh draws the model's name and
 * error, and moves the focus to the field on each new focus request. Enter, the Activate buttons
 * and Escape pass the field's current text, or the cancel, to the model. Edits reach the model as
 * the user types. The view's own drawing is skipped through drawingField.
 */
#include "app/win32/screens/TokenNameOperationScreen.h"

#include "app/core/screens/TokenNameOperationModel.h"
#include "app/win32/resource.h"

namespace ov::app::win32 {

using Model = TokenNameOperationModel;

TokenNameOperationScreen::TokenNameOperationScreen(HWND navigation)
    : Win32Screen(navigation, IDD_TOKEN_NAME, std::make_unique<Model>()) {
  setText(IDC_NAME_HEADLINE, Text::Of(113));
  setText(IDC_NAME_LABEL, Text::Of(114));
  setText(IDC_ACTIVATE_BUTTON, Text::Of(108));
  setText(IDC_ACTIVATE_LATER_BUTTON, Text::Of(112));
  setText(IDC_NAME_CANCEL, Text::Of(109));
  SendDlgItemMessageW(hwnd(), IDC_NAME, EM_SETLIMITTEXT, Model::kNameMaxLength, 0);
}

std::wstring TokenNameOperationScreen::fieldText() const { return WindowText(item(IDC_NAME)); }

void TokenNameOperationScreen::setAutoEnrollmentByURLMode(bool byUrl) {
  ModelOf<Model>(*this).setAutoEnrollmentByURLMode(byUrl);
}

void TokenNameOperationScreen::OnInitDialog() {
  // The proposal is drawn selected, so typing replaces it.
  refresh();
  // EM_SETSEL from 0 to -1 selects all. It runs after refresh so that the drawn proposal is what
  // gets selected.
  SendDlgItemMessageW(hwnd(), IDC_NAME, EM_SETSEL, 0, -1);
}

void TokenNameOperationScreen::refresh() {
  const Model& model = ModelOf<Model>(*this);
  drawField(IDC_NAME, model.name());
  setText(IDC_NAME_ERROR, model.error());
  // Like the other screens, the focus moves once per new request number, not on every refresh.
  if (model.focusRequest() != m_focusRequestDrawn) {
    m_focusRequestDrawn = model.focusRequest();
    SetFocus(item(IDC_NAME));
  }
}

int TokenNameOperationScreen::initialFocus() const { return IDC_NAME; }

// Escape is always Cancel and always consumed.
bool TokenNameOperationScreen::onEscape() {
  ModelOf<Model>(*this).OnBnClickedCancel();
  return true;
}

bool TokenNameOperationScreen::onKey(HWND target, WPARAM virtualKey) {
  if (target != item(IDC_NAME) || virtualKey != VK_RETURN) return false;
  // Enter in the name field acts as Activate with the field's current text. refresh then draws any
  // error or focus request that results.
  ModelOf<Model>(*this).OnBnClickedActivate(fieldText());
  refresh();
  return true;
}

bool TokenNameOperationScreen::OnCommand(int id, int notification) {
  Model& model = ModelOf<Model>(*this);
  if (id == IDC_NAME && notification == EN_CHANGE) {
    if (drawingField()) return false;
    model.OnEnChangeEdit(fieldText());
    return false;  // the field shows what the model holds already
  }
  if (notification != BN_CLICKED) return false;
  switch (id) {
    case IDC_ACTIVATE_BUTTON:
      model.OnBnClickedActivate(fieldText());
      return true;
    case IDC_ACTIVATE_LATER_BUTTON:
      model.OnBnClickedActivateLater(fieldText());
      return true;
    case IDC_NAME_CANCEL:
      model.OnBnClickedCancel();
      return true;
    default:
      return false;
  }
}

}  // namespace ov::app::win32
