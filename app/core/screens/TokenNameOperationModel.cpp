/*
 * Runs the screen where a new token gets its name. On opening it proposes a name unique among the
 * listed tokens. Activate and Activate Later both pass the typed text to createNewToken, which
 * checks the token limit, an empty name and a case-insensitive clash with each listed name before
 * asking the library for the instance. Any refusal goes through refuse(), which sets m_error and
 * asks for focus on the field. Only a created token's name is stored in the shared values, and
 * only then do the buttons post where the flow goes next.
 */
#include "app/core/screens/TokenNameOperationModel.h"

#include <string>
#include <vector>

#include "app/core/AppLog.h"
#include "app/core/CaseFold.h"
#include "app/core/Navigation.h"
#include "app/core/SharedValues.h"
#include "app/core/TokenRecords.h"
#include "frontend/TokenNaming.h"

namespace ov::app {
namespace {

}  // namespace

void TokenNameOperationModel::OnInitDialog() {
  AppLog log("CTokenNameOperationDialog::OnInitDialog");
  m_error = {};
  std::vector<std::string> names;
  {
    TokenList tokens;
    for (const OVTokenInfoW& info : tokens) {
      // A token with a null name counts as an empty string, so every listed token still adds one
      // entry to the names the unique name must avoid.
      names.push_back(ToUtf8(info.m_szTokenName != nullptr ? info.m_szTokenName : L""));
    }
  }
  m_name = FromUtf8(frontend::GetUniqueTokenName(names));
  m_focus = Control::Edit;
}

void TokenNameOperationModel::refuse(int textId, bool clearField) {
  // Only the token-limit text takes an argument, kMaxTokens; every other id is shown as it stands.
  m_error = textId == kStrTokenLimit ? Text::Of(textId, kMaxTokens) : Text::Of(textId);
  if (clearField) m_name.clear();
  m_focus = Control::Edit;
  // Each refusal bumps m_focusRequest, so a view that compares the number sees a new request even
  // when m_focus was already Edit.
  ++m_focusRequest;
}

bool TokenNameOperationModel::createNewToken(std::wstring_view text) {
  AppLog log("CTokenNameOperationDialog::createNewToken");
  // The field keeps the text exactly as typed, so a refusal that leaves the field keeps the user's
  // input; only the trimmed copy is checked and used.
  m_name = text;
  const std::wstring name(Trimmed(text));
  // The program may be started with an enrollment string whatever the number of tokens; the
  // limit holds on this way in as on the others.
  if (CountListedTokens() >= kMaxTokens) {
    log.Message("No room for another token");
    refuse(kStrTokenLimit, false);
    return false;
  }
  if (name.empty()) {
    // A name that trims to nothing, such as three spaces, is refused with the field left as typed.
    refuse(166, false);
    return false;
  }
  {
    TokenList tokens;
    for (const OVTokenInfoW& info : tokens) {
      if (SameIgnoringCase(info.m_szTokenName != nullptr ? info.m_szTokenName : L"", name)) {
        // The comparison ignores case: with "Work" listed, "work" is refused and the field is
        // emptied.
        refuse(191, true);
        return false;
      }
    }
  }
  OV_ReleaseInstance();  // a token left open elsewhere must not block the new one
  const int32_t result = OV_CreateInstanceW(name.c_str(), 0);
  log.Number("result", result);
  if (result == OV_ERR_INVALID_PARAM) {
    // A name the library rejects as a parameter is treated like an unusable name: the field is
    // cleared and the user may try again.
    refuse(166, true);
    log.Message("INVALID PARAM PROVIDED");
    return false;
  }
  if (result != OV_OK) {
    log.Message("Create Instance Failed");
    // Any other failure ends the flow instead of offering another try.
    postCancel(Cancel::kAbort);
    return false;
  }
  Shared().setTokenName(name);
  return true;
}

void TokenNameOperationModel::OnBnClickedActivate(std::wstring_view text) {
  AppLog log("CTokenNameOperationDialog::OnBnClickedActivate");
  if (createNewToken(text)) {
    postContinue(m_byUrl ? Continue::kPortalUrl : Continue::kEnrollmentMethod);
    postTitleIndicator(Indicator::kShowA);
  }
  // m_byUrl is cleared whatever the outcome, so it steers only the press it was set for.
  m_byUrl = false;
}

void TokenNameOperationModel::OnBnClickedActivateLater(std::wstring_view text) {
  AppLog log("CTokenNameOperationDialog::OnBnClickedActivateLater");
  if (createNewToken(text)) {
    postCancel(Cancel::kToTokenList);
    postTitleIndicator(Indicator::kHideA);
  }
  m_byUrl = false;
}

void TokenNameOperationModel::OnBnClickedCancel() {
  AppLog log("CTokenNameOperationDialog::OnBnClickedCancel");
  postCancel(Cancel::kBackHideBack);
}

}  // namespace ov::app
