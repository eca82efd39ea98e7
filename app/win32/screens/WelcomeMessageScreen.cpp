/*
 * Draws a message model onto its dialog and passes button clicks and Escape back to that model,
 * which holds all the state. refresh copies the headline, text, main button label, error line and
 * cancel visibility to the controls. It moves focus only when the model's focus request counter
 * differs from the one last drawn, so later redraws leave the user's focus alone. Showing the
 * screen focuses the initial control, tells the model it was shown, then redraws.
 */
#include "app/win32/screens/WelcomeMessageScreen.h"

#include "app/core/screens/WelcomeMessageModel.h"
#include "app/win32/resource.h"

namespace ov::app::win32 {

using Model = WelcomeMessageModel;

WelcomeMessageScreen::WelcomeMessageScreen(HWND navigation, HWND parent)
    : Win32Screen(navigation, IDD_WELCOME, std::make_unique<Model>(), parent) {
  SetDlgItemTextW(hwnd(), IDC_CANCEL_BUTTON, Wide(Text::Of(109)).c_str());
}

void WelcomeMessageScreen::refresh() {
  const Model& model = ModelOf<Model>(*this);
  setText(IDC_HEADLINE, model.headline());
  setText(IDC_TEXT, model.text());
  setText(IDC_MAIN_BUTTON, model.mainButton());
  setText(IDC_ERROR, model.error());
  setVisible(IDC_CANCEL_BUTTON, model.cancelShown());
  // Comparing counters rather than reading a flag means each new request from the model moves
  // focus once, and the model never has to clear anything.
  if (model.focusRequest() != m_focusRequestDrawn) {
    m_focusRequestDrawn = model.focusRequest();
    SetFocus(item(model.focus() == Model::Control::Cancel ? IDC_CANCEL_BUTTON : IDC_MAIN_BUTTON));
  }
}

void WelcomeMessageScreen::ShowChildDialog(bool show) {
  Win32Screen::ShowChildDialog(show);
  if (show) {
    focusInitial();
    // OnShown runs after focusInitial, and refresh runs after OnShown, so whatever the model
    // changes on being shown is drawn at once.
    ModelOf<Model>(*this).OnShown();
    refresh();
  }
}

int WelcomeMessageScreen::initialFocus() const {
  return ModelOf<Model>(*this).initialFocus() == Model::Control::Cancel ? IDC_CANCEL_BUTTON
                                                                        : IDC_MAIN_BUTTON;
}

bool WelcomeMessageScreen::onEscape() {
  const bool used = ModelOf<Model>(*this).onEscape();
  refresh();
  return used;
}

bool WelcomeMessageScreen::OnCommand(int id, int notification) {
  if (notification != BN_CLICKED) return false;
  if (id == IDC_MAIN_BUTTON) {
    ModelOf<Model>(*this).OnBnClickedMainBtn();
    return true;
  }
  if (id == IDC_CANCEL_BUTTON) {
    ModelOf<Model>(*this).OnBnClickedCancelBtn();
    return true;
  }
  return false;
}

}  // namespace ov::app::win32
