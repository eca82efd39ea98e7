/*
 * Draws the side bar's five icon buttons from a BlackPortionModel. kButtons ties each model
 * control to its dialog ID and icon. The constructor makes the buttons owner-drawn with those
 * icons and adds tooltips. refresh applies the model's enabled and shown flags, the add-or-rename
 * button's text, icon and tab stop, and any focus request. OnCommand sends each click to its model
 * handler.
 */
#include "app/win32/screens/SideBarScreen.h"

#include <utility>

#include "app/core/screens/BlackPortionModel.h"
#include "app/win32/Look.h"
#include "app/win32/resource.h"
#include "ov_icon_ids.h"

namespace ov::app::win32 {

using Model = BlackPortionModel;
using Control = Model::Control;

namespace {

struct Button {
  Control control;
  int id;
  int icon;
};

constexpr Button kButtons[] = {
    {Control::Info, IDC_INFO_BUTTON, OV_PNG_INFO},
    {Control::AddOrRename, IDC_ADD_RENAME_BUTTON, OV_PNG_ADD},
    {Control::ChangePin, IDC_CHANGE_PIN_BUTTON, OV_PNG_CHANGE_PIN},
    {Control::Deactivate, IDC_DEACTIVATE_BUTTON, OV_PNG_DEACTIVATE},
    {Control::Delete, IDC_DELETE_BUTTON, OV_PNG_DELETE},
};

// Linear lookup in kButtons. A control missing from the table gives 0, which the callers read as
// no button.
int IdOf(Control control) {
  for (const Button& button : kButtons) {
    if (button.control == control) return button.id;
  }
  return 0;
}

}  // namespace

SideBarScreen::SideBarScreen(HWND navigation, HWND parent)
    : Win32Screen(navigation, IDD_SIDE_BAR, std::make_unique<Model>(), parent) {
  // The add-or-rename button gets no text here, because refresh sets it from the model each time.
  SetDlgItemTextW(hwnd(), IDC_INFO_BUTTON, Wide(Text::Of(180)).c_str());
  SetDlgItemTextW(hwnd(), IDC_CHANGE_PIN_BUTTON, Wide(Text::Of(152)).c_str());
  SetDlgItemTextW(hwnd(), IDC_DEACTIVATE_BUTTON, Wide(Text::Of(179)).c_str());
  SetDlgItemTextW(hwnd(), IDC_DELETE_BUTTON, Wide(Text::Of(105)).c_str());
  for (const Button& button : kButtons) {
    look::MakeOwnerDrawn(item(button.id), look::ButtonLook::Icon, button.icon);
  }
  // Their texts are their tips and accessible names.
  look::AddTooltips(hwnd());
}

COLORREF SideBarScreen::background() const { return look::kBlack; }

void SideBarScreen::refresh() {
  Model& model = ModelOf<Model>(*this);
  for (const Button& button : kButtons) {
    EnableWindow(item(button.id), model.button(button.control).enabled);
    setVisible(button.id, model.button(button.control).shown);
  }
  setText(IDC_ADD_RENAME_BUTTON, model.addOrRenameTooltip());
  look::SetIcon(item(IDC_ADD_RENAME_BUTTON),
                model.addOrRenameIcon() == Model::Icon::Add ? OV_PNG_ADD : OV_PNG_RENAME);
  // A token from an enrollment server keeps the rename button out of the keyboard cycle.
  HWND rename = item(IDC_ADD_RENAME_BUTTON);
  LONG_PTR style = GetWindowLongPtrW(rename, GWL_STYLE);
  // Setting or clearing WS_TABSTOP decides whether Tab reaches the button. The button stays
  // clickable and visible either way.
  style = model.addOrRenameInCycle() ? (style | WS_TABSTOP) : (style & ~LONG_PTR{WS_TABSTOP});
  SetWindowLongPtrW(rename, GWL_STYLE, style);
  // Focus moves only when the model's request maps to a button. A result of 0 leaves the focus
  // alone.
  if (const int focus = IdOf(model.takeFocusRequest())) SetFocus(item(focus));
}

void SideBarScreen::ShowChildDialog(bool show) {
  Win32Screen::ShowChildDialog(show);
  if (show && initialFocus() != 0) SetFocus(item(IDC_INFO_BUTTON));
}

int SideBarScreen::initialFocus() const { return IdOf(ModelOf<Model>(*this).initialFocus()); }

bool SideBarScreen::OnCommand(int id, int notification) {
  if (notification != BN_CLICKED) return false;
  Model& model = ModelOf<Model>(*this);
  switch (id) {
    case IDC_INFO_BUTTON:
      model.OnBnClickedBlackDlgInfoBtn();
      return true;
    case IDC_ADD_RENAME_BUTTON:
      model.OnBnClickedBlackDlgChangeTokenNameBtn();
      return true;
    case IDC_CHANGE_PIN_BUTTON:
      model.OnBnClickedBlackDlgChangeTokenPin();
      return true;
    case IDC_DEACTIVATE_BUTTON:
      model.OnBnClickedBlackDlgResetTokenBtnz();
      return true;
    case IDC_DELETE_BUTTON:
      model.OnBnClickedBlackDlgDeleteTokenBtn();
      return true;
    default:
      return false;
  }
}

}  // namespace ov::app::win32
