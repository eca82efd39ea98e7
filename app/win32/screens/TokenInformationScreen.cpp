/*
 * Fills the information dialog from a TokenInformationModel. kRows pairs each model line with its
 * caption and value controls. The captions are set once in the constructor. refresh sets each
 * value and shows or hides the caption and the value together, following the fact's shown flag,
 * along with the token title.
 */
#include "app/win32/screens/TokenInformationScreen.h"

#include "app/core/screens/TokenInformationModel.h"
#include "app/win32/resource.h"

namespace ov::app::win32 {

using Model = TokenInformationModel;
using Line = Model::Line;

namespace {

struct Row {
  Line line;
  int caption;
  int value;
};
constexpr Row kRows[] = {
    {Line::Version, IDC_VERSION_LABEL, IDC_VERSION}, {Line::Mode, IDC_MODE_LABEL, IDC_MODE},
    {Line::Policy, IDC_POLICY_LABEL, IDC_POLICY},    {Line::Level, IDC_LEVEL_LABEL, IDC_LEVEL},
    {Line::PinSet, IDC_PIN_SET_LABEL, IDC_PIN_SET},  {Line::Serial, IDC_SERIAL_LABEL, IDC_SERIAL}};

}  // namespace

TokenInformationScreen::TokenInformationScreen(HWND navigation)
    : Win32Screen(navigation, IDD_INFORMATION, std::make_unique<Model>()) {
  setText(IDC_APP_TITLE, Text::Of(201));
  setText(IDC_COPYRIGHT, Text::Of(123));
  setText(IDC_TOKEN_TITLE, Text::Of(180));
  const Model& model = ModelOf<Model>(*this);
  // Captions are drawn only here. refresh touches only the values and visibility.
  for (const Row& row : kRows) setText(row.caption, model.fact(row.line).caption);
}

void TokenInformationScreen::refresh() {
  const Model& model = ModelOf<Model>(*this);
  setVisible(IDC_TOKEN_TITLE, model.tokenTitleShown);
  for (const Row& row : kRows) {
    const Model::Fact& fact = model.fact(row.line);
    setText(row.value, fact.value);
    setVisible(row.caption, fact.shown);
    setVisible(row.value, fact.shown);
  }
}

// The first focus goes to the version value field.
int TokenInformationScreen::initialFocus() const { return IDC_VERSION; }

}  // namespace ov::app::win32
