/*
 * Runs one automatic key enrollment as two request/reply rounds over one HTTP connection. The
 * first round sends a ClientHello; its reply is parsed, checked and used to build the client core
 * and draw the client nonce. The second round sends a ClientNonce with auth data and the optional
 * soft PIN; its reply must confirm the key with a MAC over the three earlier messages.
 * PerformAutoEnrollment calls RunExchange, which runs the four Launch/Process steps in a fixed
 * order, and each parsed reply is held in m_current for the next step to read through a
 * dynamic_cast. The policy, key and serial are set only by the last check, and are cleared if an
 * exception escapes.
 */
#include "enroll/AutoEnrollManager.h"


#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>

#include "common/LogFacade.h"
#include "common/OVException.h"
#include "crypto/OrvantiAPI.h"
#include "encoding/Base64.h"
#include "enroll/DSKPPClientCore.h"
#include "enroll/DSKPPCore.h"
#include "enroll/DSKPPData.h"
#include "enroll/DSKPPXml.h"
#include "enroll/HttpDate.h"
#include "ov/ov_api.h"
#include "policy/OVPolicy.h"
#include "platform/Platform.h"
#include "platform/SystemVersion.h"

namespace ov {

namespace {

// Besides naming the reply in logs, the label picks the buffer a reply is stored in: any label
// other than kServerHelloLabel means the ServerFinished buffer.
constexpr std::string_view kServerHelloLabel = "Server Hello";
constexpr std::string_view kServerFinishLabel = "Server Finish";
// Size in bytes of the random client nonce drawn in CheckServerSalAndParams.
constexpr std::size_t kClientNonceLength = 32;

// What the server's replies must carry in their headers.
constexpr std::string_view kCacheControl = "no-cache, no-must-revalidate, private";
// Matched exactly, so a Content-Type with added parameters such as a charset is refused.
constexpr std::string_view kContentType = "application/dskpp+xml";
constexpr std::string_view kPragma = "no-cache";

// Exact, case-sensitive equality; a missing text fails.
bool ValidateValue(const std::string* value, std::string_view expected) {
  LogScope log("AutoEnrollManager::ValidateValue");
  const bool ok = value != nullptr && *value == expected;
  if (!ok) log.Text("expected", expected);
  log.Return(ok ? 1 : 0);
  return ok;
}

// An absent optional is passed on as null, so it fails like a missing text.
bool ValidateValue(const std::optional<std::string>& value, std::string_view expected) {
  return ValidateValue(value ? &*value : nullptr, expected);
}

// Present and base64 (line breaks allowed); an empty text passes.
bool ValidateEncodedValue(const std::string* value) {
  LogScope log("AutoEnrollManager::ValidateEncodedValue");
  const bool ok = value != nullptr && IsBase64(*value);
  log.Return(ok ? 1 : 0);
  return ok;
}

// Unlike ValidateEncodedValue, an empty value counts here as missing.
bool Present(const OptionalText& text) { return text && !text->empty(); }

}  // namespace

// A null url or userId becomes an empty view. A null password or soft PIN is kept as null and
// handled where it is used. A null device name falls back to kDefaultDeviceName.
AutoEnrollManager::AutoEnrollManager(const char* url, const char* userId, const char* password,
                                     const char* softPin, const char* deviceName,
                                     std::int32_t timeOutSeconds, SoftPinRule softPinRule)
    : m_nTimeOut(timeOutSeconds),
      m_szURL(url != nullptr ? url : ""),
      m_szUserID(userId != nullptr ? userId : ""),
      m_szPassword(password),
      m_szSoftPin(softPin),
      m_softPinRule(softPinRule),
      m_szDeviceName(deviceName != nullptr ? deviceName : kDefaultDeviceName) {}

AutoEnrollManager::~AutoEnrollManager() = default;

std::string AutoEnrollManager::DeviceVersion() { return platform::SystemVersion(); }

// m_failure is reset first so that a kind from an earlier run does not carry over; steps that do
// not map their failure leave this value.
std::int32_t AutoEnrollManager::PerformAutoEnrollment() {
  LogScope log("AutoEnrollManager::PerformAutoEnrollment");
  log.Text("URL", m_szURL);
  log.Text("UserID", m_szUserID);
  log.Number("TimeOut", m_nTimeOut);
  m_failure = OV_ENROLL_FAILURE_UNKNOWN;
  try {
    return log.Return(RunExchange(log));
  } catch (const OVException& e) {
    log.Message(e.GetErrorString().c_str());
  } catch (const std::exception& e) {
    log.Message(e.what());
  }
  // Reached only when an exception escapes, because non-OK step results are returned directly
  // above. The result fields are otherwise filled only after a successful MAC check.
  m_policyString.clear();
  m_tokenKey.Wipe();
  m_serialNumber.clear();
  return log.Return(OV_ERR_OPERATION_FAILED);
}

// The order cannot change. Each Process step reads the reply that the preceding Launch step
// stored, and the ClientNonce needs the client core that the ServerHello check builds. Launch
// failures return their own code, while Process failures go through ResponseRefused to classify
// them.
std::int32_t AutoEnrollManager::RunExchange(LogScope& log) {
  std::int32_t result = LaunchClientHelloRequest();
  if (result != OV_OK) {
    log.Message("LaunchClientHelloRequest failure");
    return result;
  }
  result = ProcessServerHelloResponse();
  if (result != OV_OK) {
    log.Message("ProcessServerHelloResponse failure");
    return ResponseRefused(result);
  }
  result = LaunchClientNonceRequest();
  if (result != OV_OK) {
    log.Message("LaunchClientNonceRequest failure");
    return result;
  }
  result = ProcessServerFinishedResponse();
  if (result != OV_OK) {
    log.Message("ProcessServerFinishedResponse failure");
    return ResponseRefused(result);
  }
  return OV_OK;
}

// Both clock readings are taken only around a send that succeeded, so a failed send never touches
// the stored offset.
std::int32_t AutoEnrollManager::Exchange() {
  const std::int64_t sent = platform::Current().clock->NowUnixSeconds();
  const std::int32_t result = m_http.HttpSendMessage();
  if (result != OV_OK) return result;
  const std::int64_t received = platform::Current().clock->NowUnixSeconds();
  const std::optional<std::string>& header = m_http.GetDate();
  const std::optional<std::int64_t> server = header ? ParseHttpDate(*header) : std::nullopt;
  // With a missing or unreadable Date header, the offset from an earlier reply is kept. Example
  // with sent 1000 and received 1010: a stamp of 1015 gives 15, 990 gives -20 and 1005 gives 0.
  if (!server) return result;
  // The server stamped its reply somewhere between sending and receiving by the local clock, so
  // a stamp inside that span says the clocks agree, however slow the exchange. Outside it, the
  // gap is taken from the far end of the span: the header and the local clock both drop the
  // fraction of their second, and a 300-second gap must not read as 299.
  if (*server > received) {
    m_serverClockOffset = *server - sent;
  } else if (*server < sent) {
    m_serverClockOffset = *server - received;
  } else {
    m_serverClockOffset = 0;
  }
  LogScope log("AutoEnrollManager::Exchange");
  log.Text("Date", *header);
  // The clamp applies only to the logged value; the stored offset keeps its full 64-bit value.
  log.Number("offset", static_cast<std::int32_t>(
                           std::clamp<std::int64_t>(*m_serverClockOffset, INT32_MIN, INT32_MAX)));
  return result;
}

// Takes the transport failure kind from the HTTP layer and returns a generic failure code in place
// of the transport's own code.
std::int32_t AutoEnrollManager::SendFailed() {
  m_failure = m_http.GetFailure();
  return OV_ERR_OPERATION_FAILED;
}

// If parsing failed or the headers were refused, m_current is null, and the kind stays "answer
// wrong". The result is returned unchanged.
std::int32_t AutoEnrollManager::ResponseRefused(std::int32_t result) {
  // A reply that arrived and was not accepted is the server's doing; its status tells whether it
  // was the user ID or password it refused.
  m_failure = OV_ENROLL_SERVER_ANSWER_WRONG;
  if (const auto* data = dynamic_cast<const DSKPPData*>(m_current.get());
      data != nullptr && data->RefusesCredentials()) {
    m_failure = OV_ENROLL_CREDENTIALS_REFUSED;
  }
  return result;
}

// Formatting the hello creates m_core, so this has to come before any parsing. A time-out of 0
// becomes kDefaultTimeOutSeconds. A failed connect returns its code without SendFailed, so
// m_failure is left as reset. The connection stays open for the ClientNonce round.
std::int32_t AutoEnrollManager::LaunchClientHelloRequest() {
  LogScope log("AutoEnrollManager::LaunchClientHelloRequest");
  DSKPPClientHelloData hello;
  hello.userId = std::string(m_szUserID);
  // The server sees the client as the desktop program it knows.
  hello.deviceType = "Windows";
  hello.deviceVersion = DeviceVersion();
  hello.capability = 5;
  std::int32_t result = SetAutoEnrollRequest(hello, m_clientHello);
  if (result != OV_OK) return log.Return(result);

  m_http.SetURL(m_szURL);
  m_http.SetTimeOut(m_nTimeOut == 0 ? kDefaultTimeOutSeconds : m_nTimeOut);
  result = m_http.HttpConnect();
  if (result != OV_OK) return log.Return(result);
  m_http.SetBody(m_clientHello.view());
  if (Exchange() != OV_OK) return log.Return(SendFailed());
  // ParseAutoEnrollmentResponse fetches the body again and overwrites this buffer.
  m_serverHello = m_http.GetBody();
  return log.Return(OV_OK);
}

// Only after the reply passes the parse and type checks does CheckServerSalAndParams build the
// client core and the client nonce.
std::int32_t AutoEnrollManager::ProcessServerHelloResponse() {
  LogScope log("AutoEnrollManager::ProcessServerHelloResponse");
  const std::int32_t result = ProcessResponse(kServerHelloLabel, dskpp::kServerHello);
  if (result != OV_OK) return log.Return(result);
  if (!CheckServerSalAndParams()) return log.Return(OV_ERR_OPERATION_FAILED);
  return log.Return(OV_OK);
}

// Requires the client core with its nonce and a ServerHello in m_current, both left by
// ProcessServerHelloResponse.
std::int32_t AutoEnrollManager::LaunchClientNonceRequest() {
  LogScope log("AutoEnrollManager::LaunchClientNonceRequest");
  const auto* hello = dynamic_cast<const DSKPPServerHelloData*>(m_current.get());
  if (!m_clientCore || !m_clientCore->IsNonceGenerated() || hello == nullptr) {
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
  // The server's soft-PIN rule is stored before the PIN is checked, so the getters report it even
  // when ValidateSoftPin refuses the PIN.
  m_nMaxSoftPinLength = hello->maxSoftPinLength;
  m_nMinSoftPinLength = hello->minSoftPinLength;
  m_nAlphanumeric = hello->alphanumericSoftPin;
  m_bCollectDeviceName = hello->collectDeviceName;
  log.Number("nMinSoftPinLength", m_nMinSoftPinLength);
  log.Number("nMaxSoftPinLength", m_nMaxSoftPinLength);
  log.Number("bAlphanumeric", static_cast<std::int32_t>(m_nAlphanumeric));

  // The PIN is checked before auth data is made or anything is sent, so a bad PIN costs no second
  // round trip.
  std::int32_t result = ValidateSoftPin();
  if (result != OV_OK) return log.Return(result);

  // A null password is passed as an empty text.
  std::optional<std::string> authData = m_clientCore->GetAuthData(
      m_szUserID, m_szPassword != nullptr ? m_szPassword : "", m_szURL);
  if (!authData || authData->empty()) {
    log.Message("Internal error: Invalid AuthData generated");
    return log.Return(OV_ERR_OPERATION_FAILED);
  }

  DSKPPClientNonceData nonce;
  nonce.clientId = std::string(m_szUserID);
  nonce.sessionId = hello->sessionId;
  nonce.encryptedNonce = m_clientCore->GetEncryptedNonce();
  nonce.iterationCount = m_clientCore->GetIterationCount();
  nonce.macAlgorithm = m_clientCore->GetMacAlgorithm();
  nonce.authData = std::move(authData);
  nonce.deviceName = m_szDeviceName;
  // The soft PIN is left out only when it is null; a non-null empty PIN is still set.
  if (m_szSoftPin != nullptr) nonce.softPin = SecureString(std::string_view(m_szSoftPin));
  nonce.collectDeviceName = m_bCollectDeviceName;

  result = SetAutoEnrollRequest(nonce, m_clientNonce);
  if (result != OV_OK) {
    log.Message("SetAutoEnrollment method fails");
    return log.Return(result);
  }
  m_http.SetBody(m_clientNonce.view());
  if (Exchange() != OV_OK) {
    log.Message("HttpRequest::HttpSendMessage fails");
    return log.Return(SendFailed());
  }
  m_serverFinished = m_http.GetBody();
  // The connection opened for the ClientHello is closed only after the second reply has been read.
  m_http.HttpDisconnect();
  return log.Return(OV_OK);
}

std::int32_t AutoEnrollManager::ProcessServerFinishedResponse() {
  LogScope log("AutoEnrollManager::ProcessServerFinishedResponse");
  const std::int32_t result = ProcessResponse(kServerFinishLabel, dskpp::kServerFinished);
  if (result != OV_OK) {
    log.Message("ProcessResponse method failure");
    return log.Return(result);
  }
  if (!CheckServerFinishParams()) {
    log.Message("CheckServerFinishParams method failure");
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
  return log.Return(OV_OK);
}

// If the headers were refused, parsing returns OK with no message, and IsExpectedResponse then
// fails on the missing message.
std::int32_t AutoEnrollManager::ProcessResponse(std::string_view label,
                                                std::string_view expectedType) {
  LogScope log("AutoEnrollManager::ProcessResponse");
  log.Text("Label", label);
  const std::int32_t result = ParseAutoEnrollmentResponse(label);
  if (result != OV_OK) {
    log.Message("ParseAutoEnrollmentResponse method failure");
    return log.Return(result);
  }
  if (!IsExpectedResponse(label, expectedType)) {
    log.Message("IsExpectedResponse method failure");
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
  return log.Return(OV_OK);
}

// The body is stored before any check, even when empty. CheckServerFinishParams later uses the
// stored ServerHello bytes as part of the MAC input.
std::int32_t AutoEnrollManager::ParseAutoEnrollmentResponse(std::string_view label) {
  LogScope log("AutoEnrollManager::ParseAutoEnrollmentResponse");
  log.Text("Label", label);
  std::string body = m_http.GetBody();
  const bool empty = body.empty();
  (label == kServerHelloLabel ? m_serverHello : m_serverFinished) = std::move(body);
  if (empty) {
    log.Message("Internal Error: ResponseBody is NULL");
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
  if (!m_core) {
    log.Message("Internal error: Core library must be initialized");
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
  // Clearing here means a ServerHello left from the first round can never stand in for a
  // ServerFinished whose headers failed.
  m_current.reset();
  // Headers that do not pass leave no message: IsExpectedResponse then refuses the reply.
  if (!ValidateHttpHeaders()) return log.Return(OV_OK);
  try {
    const std::string& text = label == kServerHelloLabel ? m_serverHello : m_serverFinished;
    m_current = m_core->ParseMsg(dskpp::kVersion, text);
    if (!m_current) {
      log.Message("AutoEnrollResponse is NULL or empty");
      return log.Return(OV_ERR_OPERATION_FAILED);
    }
    // The raw values held by the core are checked according to the message type. Other types pass
    // here and are refused by type in IsExpectedResponse.
    const std::string_view type = m_current->GetMessageType();
    if ((type == dskpp::kServerHello && !ValidateServerHelloMsg()) ||
        (type == dskpp::kServerFinished && !ValidateServerFinishedMsg())) {
      return log.Return(OV_ERR_OPERATION_FAILED);
    }
  } catch (const OVException& e) {
    log.Message(e.GetErrorString().c_str());
    return log.Return(OV_ERR_OPERATION_FAILED);
  } catch (const std::exception& e) {
    log.Message(e.what());
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
  return log.Return(OV_OK);
}

// Checks run in this order: presence, a non-empty type, the expected type, then the status. The
// first failing check is logged, along with the server's status and error text when the message is
// a DSKPPData.
bool AutoEnrollManager::IsExpectedResponse(std::string_view label, std::string_view expectedType) {
  LogScope log("AutoEnrollManager::IsExpectedResponse");
  log.Text("Label", label);
  const char* failure = nullptr;
  if (!m_current) {
    failure = "Missing IDSKPPData*";
  } else if (m_current->GetMessageType().empty()) {
    failure = "Missing IDSKPPData* type";
  } else if (m_current->GetMessageType() != expectedType) {
    failure = "Received response is unexpected";
  } else if (!m_current->IsStatusOk()) {
    failure = "Internal Protocol error.";
  }
  if (failure != nullptr) {
    log.Message(failure);
    if (const auto* data = dynamic_cast<const DSKPPData*>(m_current.get())) {
      log.Text("Status", data->status.value_or(""));
      if (data->errorText) log.Text("ErrorText", *data->errorText);
    }
  }
  log.Return(failure == nullptr ? 1 : 0);
  return failure == nullptr;
}

// Because && short-circuits, checking stops at the first header that does not match, while all
// three are logged first.
bool AutoEnrollManager::ValidateHttpHeaders() {
  LogScope log("AutoEnrollManager::ValidateHttpHeaders");
  log.Text("Cache-Control", m_http.GetCacheControl().value_or(""));
  log.Text("Content-Type", m_http.GetContentType().value_or(""));
  log.Text("Pragma", m_http.GetPragma().value_or(""));
  const bool ok = ValidateValue(m_http.GetCacheControl(), kCacheControl) &&
                  ValidateValue(m_http.GetContentType(), kContentType) &&
                  ValidateValue(m_http.GetPragma(), kPragma);
  log.Return(ok ? 1 : 0);
  return ok;
}

// The algorithm and format values must equal the protocol's fixed constants. The nonce only has to
// be base64.
bool AutoEnrollManager::ValidateServerHelloMsg() {
  LogScope log("AutoEnrollManager::ValidateServerHelloMsg");
  const DSKPPCore& core = *m_core;
  const bool ok = ValidateValue(core.GetParsedValue(dskpp_slot::kKeyType), dskpp::kKeyType) &&
                  ValidateValue(core.GetParsedValue(dskpp_slot::kEncryptionAlgorithm),
                                dskpp::kEncryptionAlgorithm) &&
                  ValidateValue(core.GetParsedValue(dskpp_slot::kMacAlgorithm),
                                dskpp::kMacAlgorithm) &&
                  ValidateValue(core.GetParsedValue(dskpp_slot::kKeyPackageFormat),
                                dskpp::kKeyPackageFormat) &&
                  ValidateEncodedValue(core.GetParsedValue(dskpp_slot::kNonce));
  log.Return(ok ? 1 : 0);
  return ok;
}

bool AutoEnrollManager::ValidateServerFinishedMsg() {
  LogScope log("AutoEnrollManager::ValidateServerFinishedMsg");
  const DSKPPCore& core = *m_core;
  // The key algorithm is compared against the same constant as the ServerHello's key type.
  const bool ok =
      ValidateValue(core.GetParsedValue(dskpp_slot::kKeyAlgorithm), dskpp::kKeyType) &&
      ValidateValue(core.GetParsedValue(dskpp_slot::kMacAlgorithm), dskpp::kMacAlgorithm) &&
      ValidateEncodedValue(core.GetParsedValue(dskpp_slot::kMac));
  log.Return(ok ? 1 : 0);
  return ok;
}

// All seven fields must be present and non-empty before the client core is built from the server
// nonce, the algorithms, the key name and the shared m_core.
bool AutoEnrollManager::CheckServerSalAndParams() {
  LogScope log("AutoEnrollManager::CheckServerSalAndParams");
  const auto* hello = dynamic_cast<const DSKPPServerHelloData*>(m_current.get());
  if (hello == nullptr || !Present(hello->encryptionAlgorithm) || !Present(hello->macAlgorithm) ||
      !Present(hello->keyType) || !Present(hello->keyPackageFormat) || !Present(hello->keyName) ||
      !Present(hello->serverNonce) || !Present(hello->sessionId)) {
    log.Message("Internal Server Error");
    log.Return(0);
    return false;
  }
  try {
    m_clientCore = std::make_unique<DSKPPClientCore>(*hello->serverNonce,
                                                     *hello->encryptionAlgorithm,
                                                     *hello->macAlgorithm, *hello->keyName, *m_core);
    std::array<std::uint8_t, kClientNonceLength> clientNonce{};
    // The raw nonce is wiped when this scope ends, whether it ends normally or through a throw.
    WipeOnExit wipe(clientNonce);
    // A nonce the generator did not fill would be predictable, and K_TOKEN with it: no nonce, no
    // enrollment.
    if (!OrvantiAPI::GenerateRandomKey(clientNonce)) {
      throw OVException(OV_ERR_OPERATION_FAILED, "random generator failed");
    }
    m_clientCore->GenerateClientNonce(clientNonce);
    // The session ID is recorded only after the nonce exists, so a failed check leaves m_sessionId
    // as it was.
    m_sessionId = *hello->sessionId;
  } catch (const std::exception& e) {
    log.Message("Internal Error.");
    log.Text("Error", e.what());
    log.Return(0);
    return false;
  }
  log.Return(1);
  return true;
}

// A missing policy or a session mismatch fails before any key work. The results are stored only
// after the MAC is verified.
bool AutoEnrollManager::CheckServerFinishParams() {
  LogScope log("AutoEnrollManager::CheckServerFinishParams");
  const auto* finished = dynamic_cast<const DSKPPServerFinishedData*>(m_current.get());
  if (finished == nullptr || !m_clientCore) {
    log.Return(0);
    return false;
  }
  // An empty policy string stands for the built-in default policy, which the server never sent:
  // the token would get PIN and lock-out rules nobody chose.
  if (!Present(finished->keyProfileId)) {
    log.Message("Internal Server Error");
    log.Return(0);
    return false;
  }
  // A reply that names another session belongs to another exchange, whatever its MAC says.
  if (finished->sessionId.value_or("") != m_sessionId) {
    log.Message("SessionID mismatch");
    log.Text("SessionID", finished->sessionId.value_or(""));
    log.Return(0);
    return false;
  }
  try {
    OVPolicy policy;
    policy.SetPolicyString(*finished->keyProfileId);
    // The key length has to be set before the MAC check because it follows from the policy:
    // transaction signing selects the long provisioning key.
    m_clientCore->SetProvisioningKeyLength(policy.IsTransactionSigning()
                                               ? DSKPPClientCore::kLongProvisioningKeyLength
                                               : DSKPPClientCore::kProvisioningKeyLength);
    // The MAC input is these three messages as exactly sent and received, so any change to how
    // they are stored breaks verification.
    const std::array<std::string_view, 3> messages = {m_clientHello.view(), m_serverHello,
                                                      m_clientNonce.view()};
    // Only OVException is caught here; any other exception goes up to PerformAutoEnrollment, which
    // clears the results.
    m_clientCore->VerifyKeyConfirmationMac(messages, finished->mac.value_or(""),
                                           finished->macAlgorithm.value_or(""));
  } catch (const OVException& e) {
    log.Message(e.GetErrorString().c_str());
    log.Return(0);
    return false;
  }
  m_tokenKey = m_clientCore->GetTokenKey();
  m_policyString = *finished->keyProfileId;
  m_serialNumber = finished->serialNumber.value_or("");
  log.Text("Policy", m_policyString);
  log.Text("SerialNo", m_serialNumber);
  log.Return(1);
  return true;
}

// Example with min 4 and max 8: no PIN gives REQUIRED, "12" gives INVALID_PARAM, and "1234" goes
// to the character rule. With max 0, PIN "1" gives NOT_ALLOWED. With min 0, max 0 and a null PIN,
// the result is OK and the rule is never called.
std::int32_t AutoEnrollManager::ValidateSoftPin() {
  LogScope log("AutoEnrollManager::ValidateSoftPin");
  const std::size_t length = m_szSoftPin != nullptr ? std::strlen(m_szSoftPin) : 0;
  if (length > 0 && m_nMaxSoftPinLength == 0) return log.Return(OV_ERR_SOFT_PIN_NOT_ALLOWED);
  if (length == 0 && m_nMinSoftPinLength > 0) return log.Return(OV_ERR_SOFT_PIN_REQUIRED);
  // The lengths are widened to signed 64-bit so the unsigned length compares correctly against
  // signed limits.
  if (static_cast<std::int64_t>(length) >= m_nMinSoftPinLength &&
      static_cast<std::int64_t>(length) <= m_nMaxSoftPinLength) {
    if (m_szSoftPin != nullptr &&
        !m_softPinRule(m_szSoftPin, m_nMinSoftPinLength, m_nMaxSoftPinLength,
                        static_cast<std::int32_t>(m_nAlphanumeric))) {
      log.Message("Invalid SoftPin");
      return log.Return(OV_ERR_INVALID_PARAM);
    }
    return log.Return(OV_OK);
  }
  log.Message("SoftPin length mismatches required length");
  return log.Return(OV_ERR_INVALID_PARAM);
}

// m_core is created only once, but Initialize runs on every request. The output text is assigned
// only after formatting succeeds, and any exception becomes a failure code.
std::int32_t AutoEnrollManager::SetAutoEnrollRequest(const DSKPPData& record, SecureString& text) {
  LogScope log("AutoEnrollManager::SetAutoEnrollRequest");
  try {
    if (!m_bCoreCreated) {
      m_core = std::make_unique<DSKPPCore>();
      m_bCoreCreated = true;
    }
    if (!m_core->Initialize()) return log.Return(OV_ERR_OPERATION_FAILED);
    std::optional<SecureString> formatted = m_core->FormatMsg(dskpp::kVersion, &record);
    if (!formatted) throw OVException(OV_ERR_OPERATION_FAILED, "message not formatted");
    text = std::move(*formatted);
  } catch (const std::exception&) {
    log.Message("Internal Error: Couldnot create AutoEnroll Client Request");
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
  return log.Return(OV_OK);
}

}  // namespace ov
