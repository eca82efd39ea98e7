/*
 * Shows the enrollment choice from an EnrollmentModel. The constructor sets the fixed headline and
 * button texts. refresh draws the model's text and whether Automatic and Manual are enabled.
 * Clicks and Escape go to the model's handlers.
 */
#include "app/win32/screens/EnrollmentScreen.h"

#include "app/core/screens/EnrollmentModel.h"
#include "app/win32/resource.h"

namespace ov::app::win32 {

using Model = EnrollmentModel;

EnrollmentScreen::EnrollmentScreen(HWND navigation)
    : Win32Screen(navigation, IDD_ENROLLMENT, std::make_unique<Model>()) {
  setText(IDC_ENROLL_HEADLINE, Text::Of(146));
  setText(IDC_AUTO_BUTTON, Text::Of(148));
  setText(IDC_MANUAL_BUTTON, Text::Of(149));
  setText(IDC_ENROLL_CANCEL, Text::Of(109));
}

void EnrollmentScreen::ShowChildDialog(bool show) {
  Win32Screen::ShowChildDialog(show);
  ModelOf<Model>(*this).OnShowWindow(show);
  if (show) refresh();
}

void EnrollmentScreen::refresh() {
  const Model& model = ModelOf<Model>(*this);
  setText(IDC_ENROLL_TEXT, model.text);
  EnableWindow(item(IDC_AUTO_BUTTON), model.waysEnabled);
  EnableWindow(item(IDC_MANUAL_BUTTON), model.waysEnabled);
  // A disabled button lets the focus go; it comes back to the first way when the ways return.
  if (model.waysEnabled && IsWindowVisible(hwnd()) && GetFocus() == nullptr) {
    SetFocus(item(IDC_AUTO_BUTTON));
  }
}

int EnrollmentScreen::initialFocus() const { return IDC_AUTO_BUTTON; }

// Escape is always Cancel here and is always consumed.
bool EnrollmentScreen::onEscape() {
  ModelOf<Model>(*this).OnBnClickedCancel();
  return true;
}

bool EnrollmentScreen::OnCommand(int id, int notification) {
  if (notification != BN_CLICKED) return false;
  Model& model = ModelOf<Model>(*this);
  switch (id) {
    case IDC_AUTO_BUTTON:
      model.OnBnClickedAuto();
      return true;
    case IDC_MANUAL_BUTTON:
      model.OnBnClickedManual();
      return true;
    case IDC_ENROLL_CANCEL:
      model.OnBnClickedCancel();
      return true;
    default:
      return false;
  }
}

}  // namespace ov::app::win32
