/*
 * Runs the automatic-enrollment screen in three variants: user id and password, a new soft PIN,
 * and its confirmation. OnInitDialog sets up the fields, using values left in SharedValues by an
 * earlier enrollment string. Continue checks the input, then either asks whether to connect or
 * starts the exchange on a worker. The outcome comes back through the view onto the user-interface
 * thread. m_waiting decides whether that outcome is still wanted, and m_confirming marks that the
 * next Continue connects. PINs and passwords move through SharedValues and are cleared once the
 * exchange ends or is abandoned.
 */
#include "app/core/screens/AutoEnrollmentModel.h"

#include <optional>
#include <utility>

#include "app/core/AppLog.h"
#include "app/core/Navigation.h"
#include "app/core/ServerHost.h"
#include "frontend/EnrollmentString.h"
#include "frontend/StringTable.h"
#include "frontend/WipeBytes.h"
#include "ov/ov_api.h"

namespace ov::app {
namespace {

namespace D = DialogType;

// The enrollment's question: string 510 with the host and the user for its %1 and %2.
std::string ServerQuestion(const std::string& host, const std::string& user) {
  // The template is read once: each "%1" becomes the host and each "%2" the user, and any other
  // character, including a lone '%', is copied. Inserted text is not scanned again, so a user
  // named "a%1" stays as typed.
  std::string text = frontend::OVString(kStrEnrollmentServerQuestion);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The i + 1 check lets a '%' at the very end be copied as it is, instead of reading past the
    // string.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
      out += text[i + 1] == '1' ? host : user;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Four strings, chosen by whether complexity is asked for and whether the length is fixed. A fixed
// length passes one number. For example, min 6, max 6, complexity 0 gives Text::Of(218, 6), and
// min 4, max 8, complexity 1 gives Text::Of(216, 4, 8).
Text SoftPinRuleText(int32_t minLength, int32_t maxLength, int32_t complexity) {
  if (complexity != 0) {
    return minLength == maxLength ? Text::Of(232, minLength) : Text::Of(216, minLength, maxLength);
  }
  return minLength == maxLength ? Text::Of(218, minLength) : Text::Of(190, minLength, maxLength);
}

AutoEnrollmentModel::~AutoEnrollmentModel() {
  // Whatever still runs reports nowhere any more.
  m_worker.abandon();
}

// Focus goes to the first visible box, then the second. With no box shown it goes to Continue, or
// to nothing while the exchange runs.
AutoEnrollmentModel::Control AutoEnrollmentModel::initialFocus() const {
  if (firstVisible) return Control::First;
  if (secondVisible) return Control::Second;
  return m_waiting ? Control::None : Control::Continue;
}

// The counter grows with every request, so two requests in a row for the same control can still be
// told apart.
void AutoEnrollmentModel::requestFocus(Control control) {
  focus = control;
  ++focusRequests;
}

void AutoEnrollmentModel::OnInitDialog() {
  AppLog log("CAutoEnrollmentCredentials::OnInitDialog");
  log.Text("mode", m_DialogType == D::AUTO_ENROLL_UID_PWD    ? "AUTO_ENROLL_UID_PWD"
                   : m_DialogType == D::AUTO_ENROLL_SOFT_PIN ? "AUTO_ENROLL_SOFT_PIN"
                                                             : "AUTO_ENROLL_SOFT_PIN_CONFIRM");
  // Each initialisation starts from empty fields with no error, question, wait or pending
  // confirmation, whatever an earlier showing left behind.
  wipeFields();
  error = {};
  m_waiting = false;
  m_confirming = false;
  question = {};
  SharedValues& shared = Shared();
  if (m_DialogType == D::AUTO_ENROLL_UID_PWD) {
    firstLabel = Text::Of(116);
    firstMasked = false;
    firstMaxLength = 256;
    secondMaxLength = 256;
    rule = {};
    // A value that was prefilled fills its box, and that box is hidden; only the missing values
    // are asked for.
    const bool userGiven = !shared.g_szPrefilledUserId.empty();
    const bool passwordGiven = !shared.g_szPrefilledPassword.empty();
    first.assign(shared.g_szPrefilledUserId.view());
    second.assign(shared.g_szPrefilledPassword.view());
    firstVisible = !userGiven;
    secondVisible = !passwordGiven;
    // Nothing to ask but whether to connect: that question comes as soon as the screen shows.
    if (userGiven && passwordGiven) startTimer(kAskAtOnceTimer, 0, true);
  } else {
    // Both soft-PIN variants mask their one box. A maximum of zero or less gives the 32767 limit.
    firstLabel = Text::Of(m_DialogType == D::AUTO_ENROLL_SOFT_PIN ? 151 : 227);
    firstMasked = true;
    firstMaxLength = shared.g_nSoftPinMaxLength > 0 ? shared.g_nSoftPinMaxLength : 32767;
    firstVisible = true;
    secondVisible = false;
    rule = SoftPinRuleText(shared.g_nSoftPinMinLength, shared.g_nSoftPinMaxLength,
                           shared.g_nSoftPinComplexity);
  }
}

void AutoEnrollmentModel::OnShowWindow(bool show) {
  if (!show) return;
  requestFocus(initialFocus());
  postTitleIndicator(Indicator::kShowA);
}

// With both values prefilled, this runs Continue once the screen is shown and idle. That goes
// straight to askToConnect, because neither trimmed value is empty.
void AutoEnrollmentModel::OnTimer(int id) {
  if (id == kAskAtOnceTimer) {
    if (isShown() && !isBusy()) OnBnClickedContinue();
    return;
  }
  ScreenModel::OnTimer(id);
}

void AutoEnrollmentModel::OnEnChange(Control box, std::wstring_view text, bool typed) {
  SecretText& field = box == Control::First ? first : second;
  // An unchanged text, such as the view echoing back what the model set, is ignored.
  if (field == text) return;
  field.assign(text);
  // A box that is full hands the focus on, as a form that knows its lengths does.
  const int limit = box == Control::First ? firstMaxLength : secondMaxLength;
  // Only typing moves the focus, and only when the text reaches the limit. For example, with limit
  // 256, the 256th character in the first box moves the focus to the second box, or to Continue
  // when the second is hidden.
  if (!typed || static_cast<int>(text.size()) < limit) return;
  requestFocus(box == Control::First && secondVisible ? Control::Second : Control::Continue);
}

void AutoEnrollmentModel::askToConnect() {
  SharedValues& shared = Shared();
  std::string text = ServerQuestion(ServerHostForDisplay(shared.g_szEnrollmentUrl.view()),
                                    DisplayName(shared.g_szUserId.view()));
  // A note from a QR code comes first, separated from the question by a blank line.
  if (!shared.g_qrCodeNote.empty()) text = shared.g_qrCodeNote.str() + "\n\n" + text;
  question = Text::Literal(std::move(text));
  // Both boxes are hidden and m_confirming is set, so the next Continue starts the exchange
  // instead of checking fields.
  firstVisible = false;
  secondVisible = false;
  m_confirming = true;
  // A single Enter does not connect to a server the user has not looked at.
  requestFocus(Control::Cancel);
}

void AutoEnrollmentModel::abandonExchange() {
  AppLog log("CAutoEnrollmentCredentials::abandonExchange");
  // The worker is abandoned before the password and soft PIN are cleared. Its outcome then finds
  // m_waiting false and is dropped.
  m_worker.abandon();
  m_waiting = false;
  Shared().g_szPassword.clear();
  Shared().g_szSoftPin.clear();
}

void AutoEnrollmentModel::wipeFields() {
  first.clear();
  second.clear();
}

void AutoEnrollmentModel::OnDestroy() {
  // Leaving the screen (the window closed, say) does not wait for the server either.
  if (m_waiting) abandonExchange();
  m_confirming = false;
  wipeFields();
  error = {};
}

void AutoEnrollmentModel::OnBnClickedContinue() {
  AppLog log("CAutoEnrollmentCredentials::OnBnClickedContinue");
  // Ignored while busy, so a second press or the ask-at-once timer cannot start a second exchange.
  if (isBusy()) return;
  SharedValues& shared = Shared();
  if (m_confirming) {
    m_confirming = false;
    StartAutoEnrollmentThread(nullptr);
    return;
  }
  if (m_DialogType == D::AUTO_ENROLL_UID_PWD) {
    const std::wstring_view user = Trimmed(first.view());
    const std::wstring_view password = Trimmed(second.view());
    // Blank values, after trimming, wipe both boxes, show the error and move the focus to the
    // first visible box.
    if (user.empty() || password.empty()) {
      wipeFields();
      error = Text::Of(170);
      requestFocus(initialFocus());
    } else {
      shared.g_szUserId.assign(user);
      shared.g_szPassword.assign(password);
      askToConnect();
    }
    return;
  }
  if (m_DialogType == D::AUTO_ENROLL_SOFT_PIN) {
    // Stored before the check, because the confirmation variant compares its entry with this
    // shared value.
    shared.g_szSoftPin.assign(first.view());
    if (first.empty()) {
      requestFocus(Control::First);
    } else if (OV_SetOTPValidationW(shared.g_szSoftPin.c_str(), shared.g_nSoftPinMinLength,
                                    shared.g_nSoftPinMaxLength,
                                    shared.g_nSoftPinComplexity) != OV_OK) {
      error = Text::Of(171);
      requestFocus(Control::First);
    } else {
      postContinue(Continue::kSoftPinConfirm);
    }
  } else if (!(shared.g_szSoftPin == first.view())) {
    postCancel(Cancel::kSoftPinMismatch);
    postTitleIndicator(Indicator::kShowA);
  } else {
    StartAutoEnrollmentThread(&shared.g_szSoftPin);
  }
  // Every soft-PIN branch ends with both boxes wiped.
  wipeFields();
}

void AutoEnrollmentModel::StartAutoEnrollmentThread(const SecretText* softPin) {
  SharedValues& shared = Shared();
  // The request gets its own copies of the URL, user and password. The soft PIN and its rules are
  // added only when a soft PIN is passed.
  EnrollmentRequest request;
  request.url.assign(shared.g_szEnrollmentUrl.view());
  request.userId.assign(shared.g_szUserId.view());
  request.password.assign(shared.g_szPassword.view());
  if (softPin != nullptr) {
    request.softPin.assign(softPin->view());
    request.softPinMinLength = shared.g_nSoftPinMinLength;
    request.softPinMaxLength = shared.g_nSoftPinMaxLength;
    request.softPinComplexity = shared.g_nSoftPinComplexity;
  }
  // Set before the worker starts, so Cancel and OnDestroy see that an exchange is under way.
  m_waiting = true;
  question = {};
  requestFocus(Control::Cancel);
  postTitleIndicator(Indicator::kHideBack);
  // The outcome comes on the worker's thread and is handed to the user interface's; the view
  // drops it if it is gone by then.
  Effects* view = &effects();
  m_worker.start(
      [this, view](const EnrollmentOutcome& outcome) {
        view->deliver([this, outcome] { onEnrollmentFinished(outcome); });
      },
      std::move(request));
}

void AutoEnrollmentModel::onEnrollmentFinished(const EnrollmentOutcome& outcome) {
  // The worker is joined first. A successful outcome that arrives after Cancel is rolled back with
  // OV_ResetToken, so the token is left as a failed enrollment leaves it.
  m_worker.join();
  if (!m_waiting) {
    // The user stopped waiting just as the outcome came: it is dropped, and a token it
    // enrolled goes back to where a failed enrollment leaves it.
    if (outcome.result == OV_OK) OV_ResetToken();
    return;
  }
  m_waiting = false;
  enrollmentFinished(outcome);
}

void AutoEnrollmentModel::enrollmentFinished(const EnrollmentOutcome& outcome) {
  AppLog log("CAutoEnrollmentCredentials::enrollmentFinished");
  log.Number("result", outcome.result);
  SharedValues& shared = Shared();
  // The failure detail is stored for every result, success included.
  shared.g_nEnrollmentFailure = outcome.failure;
  if (outcome.result == OV_OK) {
    shared.g_szPassword.clear();
    shared.g_szSoftPin.clear();
    // The server's clock offset is kept for the first passcode screen, and the secrets are cleared
    // before moving on.
    shared.setServerClockOffset(outcome.serverClockOffset);
    ContinueToPasscode(true, WithoutInfo::Abort, nullptr);
    return;
  }
  if (m_DialogType == D::AUTO_ENROLL_SOFT_PIN_CONFIRM) {
    // With the soft PIN only success counts; everything else is a failed enrollment.
    shared.g_bShowEnrollmentChoiceText = false;
    postCancel(Cancel::kSoftPinCancelled);
    postTitleIndicator(Indicator::kShowA);
    return;
  }
  // The soft-PIN rules from the server are stored before the error is handled, so a
  // soft-PIN-required result opens the soft-PIN screen with them.
  shared.g_nSoftPinMinLength = outcome.softPinMinLength;
  shared.g_nSoftPinMaxLength = outcome.softPinMaxLength;
  shared.g_nSoftPinComplexity = outcome.softPinComplexity;
  handleAutoEnrollmentError(outcome.result);
}

void AutoEnrollmentModel::removeEnrollmentStringFromClipboard() {
  // An enrollment string may still be on the clipboard, with its passphrase: it goes. Anything
  // else there is the user's.
  std::string text = effects().clipboardText();
  // The text is decoded and trimmed before the check. Every intermediate copy, whether it matched
  // or not, is wiped before returning.
  std::wstring wide = FromUtf8(text);
  std::string trimmed = ToUtf8(Trimmed(wide));
  std::optional<std::string> padded = frontend::CheckIfBase64Relaxed(trimmed);
  if (padded && frontend::CheckIfBase64ConnectionString(*padded)) effects().clearClipboard();
  if (padded) frontend::WipeBytes(padded->data(), padded->size());
  frontend::WipeBytes(trimmed.data(), trimmed.size());
  frontend::WipeBytes(text.data(), text.size());
  SecretText::Wipe(wide);
}

void AutoEnrollmentModel::handleAutoEnrollmentError(int32_t result) {
  AppLog log("CAutoEnrollmentCredentials::handleAutoEnrollmentError");
  log.Number("result", result);
  SharedValues& shared = Shared();
  // Runs for every failure before the screen moves on.
  removeEnrollmentStringFromClipboard();
  // A soft-PIN requirement continues to the soft-PIN screen and keeps the password for the next
  // exchange. Any other error clears the password and cancels.
  if (result == OV_ERR_SOFT_PIN_REQUIRED) {
    shared.g_bShowEnrollmentChoiceText = true;
    postContinue(Continue::kSoftPin);
    postTitleIndicator(Indicator::kShowA);
    return;
  }
  shared.g_bShowEnrollmentChoiceText = false;
  shared.g_szPassword.clear();
  postCancel(Cancel::kEnrollmentFailed);
  postTitleIndicator(Indicator::kShowA);
}

void AutoEnrollmentModel::OnBnClickedCancel() {
  AppLog log("CAutoEnrollmentCredentials::OnBnClickedCancel");
  // While waiting, Cancel abandons the exchange. The user-id variant goes back with the
  // activation-code code, and both soft-PIN variants go back with the soft-PIN code.
  if (m_waiting) {
    // The token stays as it was before the exchange: back to the enrollment choice.
    abandonExchange();
    wipeFields();
    postCancel(m_DialogType == D::AUTO_ENROLL_UID_PWD ? Cancel::kActivationCodeCancelled
                                                      : Cancel::kSoftPinCancelled);
    postTitleIndicator(Indicator::kShowA);
    return;
  }
  m_confirming = false;
  // Not waiting: each variant cancels with its own code.
  const int code = m_DialogType == D::AUTO_ENROLL_UID_PWD    ? Cancel::kActivationCodeCancelled
                   : m_DialogType == D::AUTO_ENROLL_SOFT_PIN ? Cancel::kSoftPinCancelled
                                                             : Cancel::kSoftPinConfirmCancelled;
  wipeFields();
  postCancel(code);
  postTitleIndicator(Indicator::kShowA);
}

void AutoEnrollmentModel::showErrorMessage() {
  error = Text::Of(215);
  wipeFields();
  requestFocus(Control::First);
}

void AutoEnrollmentModel::ClearMessageLine() {
  error = {};
  requestFocus(initialFocus());
}

void AutoEnrollmentModel::ResetForReentry() {
  ClearMessageLine();
  wipeFields();
}

}  // namespace ov::app
