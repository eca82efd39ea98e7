/*
 * Holds the library's process state behind the C interface and checks each call's preconditions
 * before handing it to the token engine. Initialisation checks that the token store is private,
 * takes the named lock for the unique ID and store, and settles any interrupted save. One token at
 * a time is then opened into m_OVEngine, with m_bTokenCreated, m_szTokenName and m_bPinVerified
 * tracking it until release. Passcode, PIN, rename, reset and delete calls each test the token
 * state, lock and PIN-verified flag in a fixed order first. Two atomics keep the last enrollment's
 * failure kind and server clock offset, and they can be read without initialisation.
 */
#include "api/OVHelper.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "api/InputValidation.h"
#include "api/TokenCatalogue.h"
#include "common/TokenInfoRecords.h"
#include "common/LogFacade.h"
#include "common/OVException.h"
#include "engine/OVEngine.h"
#include "enroll/AutoEnrollManager.h"
#include "platform/Platform.h"
#include "storage/StoragePaths.h"

namespace ov {

std::unique_ptr<OVHelper> g_pOVHelper;

namespace {
// Kind of the last enrollment failure, one of the OVEnrollmentFailure values. It is atomic so it
// can be read without the helper and without initialisation, and it starts at
// OV_ENROLL_FAILURE_UNKNOWN.
std::atomic<int32_t> g_enrollmentFailure{OV_ENROLL_FAILURE_UNKNOWN};
// Marks "no offset known" inside the atomic, because std::optional cannot be stored atomically.
constexpr int64_t kNoOffset = INT64_MIN;
std::atomic<int64_t> g_serverClockOffset{kNoOffset};
}  // namespace

// Gives nullopt while the marker is stored: before any enrollment, or after one whose server sent
// no readable Date header.
std::optional<int64_t> LastServerClockOffset() noexcept {
  const int64_t offset = g_serverClockOffset.load();
  return offset == kNoOffset ? std::nullopt : std::optional<int64_t>(offset);
}
// A nullopt stores the marker, so an enrollment without a readable date also clears the offset
// kept from an earlier one.
void SetServerClockOffset(std::optional<int64_t> seconds) noexcept {
  g_serverClockOffset.store(seconds.value_or(kNoOffset));
}

int32_t LastEnrollmentFailure() noexcept { return g_enrollmentFailure.load(); }
void SetEnrollmentFailure(int32_t kind) noexcept { g_enrollmentFailure.store(kind); }

OVHelper::OVHelper() : m_pCriticalSection(std::make_unique<std::recursive_mutex>()) {}

// Drops the open token and the named lock if the helper is destroyed while still initialised.
OVHelper::~OVHelper() {
  if (m_bInitialized) OVHelper_Uninitialize();
}

// Only the first unique ID is kept; a later call takes a new one only after a failed attempt has
// cleared it. Every failing path clears m_szUniqueID for this reason.
int32_t OVHelper::OVHelper_Initialize(const std::string& uniqueId) {
  LogScope log("OVHelper::OVHelper_Initialize");
  log.Text("UniqueID", uniqueId);
  if (m_szUniqueID.empty()) m_szUniqueID = uniqueId;
  // One lock per token store: it lives in the store's own folder, so processes with different
  // session environments still exclude each other.
  SetStoreProblem({});
  // Any store problem from an earlier attempt has just been cleared. An empty store path means
  // there is no folder to check or lock, so initialisation fails outright.
  const std::string store = GetFilePath(nullptr);
  if (store.empty()) {
    log.Message("Error: no token store folder");
    m_szUniqueID.clear();
    return log.Return(OV_ERR_INIT_FAILED);
  }
  // A store that cannot be used safely is refused with a code of its own, and what is at fault is
  // kept for OV_GetStoreProblemA.
  auto refuse = [&](StoreProblem problem) {
    log.Message("Error: the token store cannot be used");
    log.Text("FilePath", problem.path);
    m_szUniqueID.clear();
    // The code is read before the problem is moved into the stored record.
    const int32_t code = problem.code;
    SetStoreProblem(std::move(problem));
    return log.Return(code);
  };
  // The folders and the user's secret are checked before the lock is taken, so an unsafe store is
  // refused without acquiring anything.
  if (std::optional<StoreProblem> problem = FindStoreProblem(store)) return refuse(*problem);
  // The lock is keyed by both the unique ID and the store. Each outcome below maps to its own
  // result code.
  auto mutex = platform::Current().namedMutexes->Acquire(m_szUniqueID, store);
  switch (mutex.outcome) {
    case platform::NamedMutexProvider::Outcome::Failed:
      log.Message("Error: CreateMutex failed");
      m_szUniqueID.clear();
      return log.Return(OV_ERR_INIT_FAILED);
    case platform::NamedMutexProvider::Outcome::AlreadyExists:
      log.Message("Error: Mutex already exists");
      m_szUniqueID.clear();
      return log.Return(OV_ERR_ALREADY_INITIALIZED);
    case platform::NamedMutexProvider::Outcome::Unsupported:
      // A file system that refuses locks carries no OVStoreFault, so the fault is 0.
      return refuse({OV_ERR_FILE_LOCKING_UNSUPPORTED, mutex.lockFile, 0});
    case platform::NamedMutexProvider::Outcome::Unsafe:
      return refuse({OV_ERR_STORE_NOT_PRIVATE, mutex.lockFile, OV_STORE_NOT_PLAIN});
    case platform::NamedMutexProvider::Outcome::Acquired:
      break;
  }
  // Holding this handle is what keeps a second process out; it is released only in
  // OVHelper_Uninitialize.
  m_hMutex = std::move(mutex.held);
  m_bInitialized = true;
  // With the lock held no save can be running: whatever an interrupted one left is settled now,
  // before any token is listed or opened.
  RecoverTokenFolders(m_szUniqueID);
  return log.Return(OV_OK);
}

int32_t OVHelper::OVHelper_Uninitialize() {
  LogScope log("OVHelper::OVHelper_Uninitialize");
  // The open token is released before the lock, so no token stays open without the lock held.
  if (m_bTokenCreated || m_OVEngine != nullptr) OVHelper_ReleaseInstance();
  m_szUniqueID.clear();
  m_bInitialized = false;
  m_hMutex.reset();
  return log.Return(OV_OK);
}

int32_t OVHelper::OVHelper_GetInstance(const char* tokenName, int32_t reserved) {
  LogScope log("OVHelper::OVHelper_GetInstance");
  log.Text("TokenName", tokenName);
  log.Number("reserved", reserved);
  if (!m_bInitialized) return log.Return(OV_ERR_NOT_INITIALIZED);
  // With a token already open, the same name gives OV_ERR_INSTANCE_EXISTS and any other name gives
  // OV_ERR_OTHER_TOKEN_OPEN.
  if (m_bTokenCreated) {
    return log.Return(m_szTokenName == tokenName ? OV_ERR_INSTANCE_EXISTS : OV_ERR_OTHER_TOKEN_OPEN);
  }
  if (m_OVEngine != nullptr) return log.Return(OV_ERR_INSTANCE_EXISTS);
  if (m_szTokenName.empty()) m_szTokenName = tokenName;
  m_OVEngine = OVEngine::GetInstance(m_szUniqueID, tokenName);
  if (m_OVEngine == nullptr) return log.Return(OV_ERR_OPERATION_FAILED);
  // The flag is set before InitOVEngine runs. A failure below therefore leaves the instance open,
  // and OV_ReleaseInstance is needed before another open.
  m_bTokenCreated = true;
  try {
    m_OVEngine->InitOVEngine();
    // If "pinlen" is 0 the token has no user PIN. It is verified at once with the internal PIN and
    // forced into ACTIVATED_STATE, so passcodes can be made without an OV_ValidatePin call.
    if (m_OVEngine->GetPolicy().GetPolicyParameter("pinlen") == 0) {
      // A token without a user PIN opens with the fixed internal one.
      if (m_OVEngine->ValidatePIN(kInternalPin) != OV_OK) return log.Return(OV_ERR_OPERATION_FAILED);
      m_bPinVerified = true;
      if (m_OVEngine->GetTokenState() != ACTIVATED_STATE) m_OVEngine->SetTokenState(ACTIVATED_STATE);
    }
  } catch (const OVException& e) {
    log.Message(e.GetErrorString().c_str());
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
  return log.Return(OV_OK);
}

// Clears every piece of per-token state, including the verified flag, so the next open starts
// unverified.
int32_t OVHelper::OVHelper_ReleaseInstance() {
  LogScope log("OVHelper::OVHelper_ReleaseInstance");
  if (!m_bTokenCreated && m_OVEngine == nullptr) {
    log.Message("Error: no instance");
    return log.Return(OV_ERR_NO_INSTANCE);
  }
  OVEngine::ReleaseInstance();
  m_OVEngine = nullptr;
  m_szTokenName.clear();
  m_bTokenCreated = false;
  m_bPinVerified = false;
  return log.Return(OV_OK);
}

// After a wrong PIN, a token that had been verified is closed and reopened, so its session state
// is rebuilt from the token. The result of the reopen is not checked. The verified flag ends false
// either way, and the caller's result is passed through unchanged.
int32_t OVHelper::ReopenAfterFailedValidation(int32_t result) {
  if (m_bPinVerified) {
    const std::string name = m_szTokenName;
    OVHelper_ReleaseInstance();
    OVHelper_GetInstance(name.c_str(), 0);
  }
  m_bPinVerified = false;
  return result;
}

// Moves a newly keyed token on. If the policy needs a PIN, the token waits in PENDING_PIN_STATE
// for OV_SetPin. Otherwise the internal PIN is set and the token becomes activated; if SetPIN
// fails, the state is left as it was.
void OVHelper::EnterPinState() {
  if (m_OVEngine->GetPolicy().IsPinRequired()) {
    m_OVEngine->SetTokenState(PENDING_PIN_STATE);
  } else if (m_OVEngine->SetPIN(kInternalPin) == OV_OK) {
    m_bPinVerified = true;
    m_OVEngine->SetTokenState(ACTIVATED_STATE);
  }
}

int32_t OVHelper::OVHelper_GenerateActivationCode(const char* policy, char* activationCode) {
  LogScope log("OVHelper::OVHelper_GenerateActivationCode");
  if (!HasInstance()) return log.Return(OV_ERR_NO_INSTANCE);
  if (m_OVEngine->GetTokenState() != INSTALLED_STATE) return log.Return(OV_ERR_INVALID_TOKEN_STATE);
  // A null policy is passed as an empty string, which the header documents as the default policy.
  int32_t result = m_OVEngine->SetPolicy(policy ? policy : "");
  if (result != OV_OK) return log.Return(result);
  result = m_OVEngine->GenerateActivationCode(activationCode);
  if (result != OV_OK) {
    // The token is saved even when code generation fails, so the policy applied just above is
    // kept.
    m_OVEngine->SaveToken();
    return log.Return(result);
  }
  EnterPinState();
  m_OVEngine->SaveToken();
  return log.Return(OV_OK);
}

int32_t OVHelper::OVHelper_PerformAutoEnrollment(const char* url, const char* userId,
                                                 const char* password, const char* softPin,
                                                 const char* deviceName, int32_t timeOutSeconds,
                                                 int32_t* softPinMinLength,
                                                 int32_t* softPinMaxLength,
                                                 int32_t* softPinComplexity) {
  LogScope log("OVHelper::OVHelper_PerformAutoEnrollment");
  if (!HasInstance()) return log.Return(OV_ERR_NO_INSTANCE);
  if (m_OVEngine->GetTokenState() != INSTALLED_STATE) {
    log.Message("Error: GetTokenState() != INSTALLED_STATE");
    return log.Return(OV_ERR_INVALID_TOKEN_STATE);
  }
  // Without a device name of its own the token's name stands for the device.
  const std::string tokenName = m_szTokenName;
  AutoEnrollManager manager(url, userId, password, softPin,
                            deviceName != nullptr ? deviceName : tokenName.c_str(), timeOutSeconds,
                            IsValidSoftPin);
  const int32_t result = manager.PerformAutoEnrollment();
  // The server clock offset and the soft-PIN rules are passed back whether or not the enrollment
  // succeeded.
  SetServerClockOffset(manager.GetServerClockOffset());
  if (softPinMinLength != nullptr) *softPinMinLength = manager.GetMinSoftPinLength();
  if (softPinMaxLength != nullptr) *softPinMaxLength = manager.GetMaxSoftPinLength();
  if (softPinComplexity != nullptr) *softPinComplexity = manager.GetAlphanumericSoftPin();
  if (result != OV_OK) {
    // Only failures record a kind here; the failure reported by the manager is the one kept.
    SetEnrollmentFailure(manager.GetFailure());
    log.Message("AutoEnrollManager::PerformAutoEnrollment fails");
    log.Number("failure", manager.GetFailure());
    return log.Return(result);
  }

  // The policy is checked before anything is saved: a server's policy the token cannot take
  // (multi-host, say) ends the operation with the token exactly as it was.
  int32_t applied = m_OVEngine->ValidateAndSavePolicy(manager.GetPolicyString());
  if (applied != OV_OK) {
    // A policy the token cannot take counts as a server answer that could not be used.
    SetEnrollmentFailure(OV_ENROLL_SERVER_ANSWER_WRONG);
    log.Message("OVEngine::SetPolicy fails");
    return log.Return(applied);
  }
  // The server asks for a soft PIN exactly when its minimum soft-PIN length is not 0.
  m_OVEngine->SetSoftPINRequired(manager.GetMinSoftPinLength() != 0);
  applied = m_OVEngine->SetTokenKeys(manager.GetTokenKey().c_str());
  if (applied != OV_OK) {
    log.Message("OVEngine::SetOTPKey fails");
    return log.Return(applied);
  }
  EnterPinState();
  m_OVEngine->SetSerialNumber(manager.GetSerialNumber());
  // This is the only operation here whose result depends on whether SaveToken succeeded.
  return log.Return(m_OVEngine->SaveToken() ? OV_OK : OV_ERR_OPERATION_FAILED);
}

int32_t OVHelper::OVSetPin_Validation(const char* pin) {
  LogScope log("OVHelper::OVSetPin_Validation");
  if (!HasInstance()) return log.Return(OV_ERR_NO_INSTANCE);
  // A token whose "pinlen" is 0 has no PIN rules to check against.
  if (PinLength() == 0) return log.Return(OV_ERR_PIN_NOT_SUPPORTED);
  return log.Return(SetPin_Validation(m_OVEngine->GetPolicy(), pin));
}

// Needs no open token. Any failed rule, including a null soft PIN if IsValidSoftPin rejects it,
// comes back as OV_ERR_INVALID_PARAM.
int32_t OVHelper::OVSetOTP_Validation(const char* softPin, int32_t minLength, int32_t maxLength,
                                      int32_t complexity) {
  LogScope log("OVHelper::OVSetOTP_Validation");
  if (!IsValidSoftPin(softPin, minLength, maxLength, complexity)) {
    log.Message("Error: IsValidSoftPin failed");
    return log.Return(OV_ERR_INVALID_PARAM);
  }
  return log.Return(OV_OK);
}

int32_t OVHelper::OVHelper_SetPIN(const char* pin) {
  LogScope log("OVHelper::OVHelper_SetPIN");
  if (!HasInstance()) return log.Return(OV_ERR_NO_INSTANCE);
  const int32_t state = m_OVEngine->GetTokenState();
  // The order of checks decides the code. An installed token gives OV_ERR_ACTIVATION_REQUIRED even
  // if it has no PIN, and only a PENDING_PIN_STATE token with a "pinlen" other than 0 reaches
  // SetPIN.
  if (state == INSTALLED_STATE) return log.Return(OV_ERR_ACTIVATION_REQUIRED);
  if (PinLength() == 0) return log.Return(OV_ERR_PIN_NOT_SUPPORTED);
  if (state == ACTIVATED_STATE) return log.Return(OV_ERR_PIN_ALREADY_SET);
  int32_t result = SetPin_Validation(m_OVEngine->GetPolicy(), pin);
  if (result != OV_OK) return log.Return(result);
  result = m_OVEngine->SetPIN(pin);
  if (result == OV_OK) m_bPinVerified = true;
  // A failed save turns the result into OV_ERR_OPERATION_FAILED, even though the PIN was set and
  // the verified flag stays true.
  if (!m_OVEngine->SaveToken()) result = OV_ERR_OPERATION_FAILED;
  return log.Return(result);
}

int32_t OVHelper::OVHelper_ValidatePIN(const char* pin) {
  LogScope log("OVHelper::OVHelper_ValidatePIN");
  const int32_t check = ValidatePinChecks();
  if (check != OV_OK) return log.Return(check);
  const int32_t result = m_OVEngine->ValidatePIN(pin);
  if (result != OV_OK) return log.Return(ReopenAfterFailedValidation(result));
  m_bPinVerified = true;
  // A right PIN is marked verified even when it must be changed now, so the caller receives
  // OV_ERR_CHANGE_PIN_REQUIRED with the token already unlocked.
  return log.Return(IsPinChangeDue() ? OV_ERR_CHANGE_PIN_REQUIRED : OV_OK);
}

int32_t OVHelper::OVHelper_ChangePIN(const char* oldPin, const char* newPin) {
  LogScope log("OVHelper::OVHelper_ChangePIN");
  const int32_t check = ValidatePinChecks();
  if (check != OV_OK) return log.Return(check);
  // The old PIN is checked here first, so a wrong old PIN is handled the same way as a wrong
  // OV_ValidatePin.
  const int32_t result = m_OVEngine->ValidatePIN(oldPin);
  if (result != OV_OK) return log.Return(ReopenAfterFailedValidation(result));
  return log.Return(m_OVEngine->ChangePIN(oldPin, newPin));
}

int32_t OVHelper::OVHelper_GenerateOTP(const char* challenge, int32_t hostIndex, char* otp,
                                       int32_t* otpLength) {
  LogScope log("OVHelper::OVHelper_GenerateOTP");
  if (!HasInstance()) return log.Return(OV_ERR_NO_INSTANCE);
  if (m_OVEngine->GetTokenState() != ACTIVATED_STATE) return log.Return(OV_ERR_TOKEN_NOT_ACTIVATED);
  if (m_OVEngine->IsTokenLocked()) return log.Return(OV_ERR_TOKEN_LOCKED);
  if (!m_bPinVerified) return log.Return(OV_ERR_PIN_NOT_VERIFIED);
  const bool multiHost = m_OVEngine->GetPolicy().GetMode() == MULTI_HOST;
  // Only multi-host tokens use the caller's host index; every other mode uses host 0 and ignores
  // hostIndex.
  const int32_t host = multiHost ? hostIndex : 0;
  const int32_t challengeLength = m_OVEngine->ChallengeLength(host);
  // A negative challenge length means the token takes no challenge. Otherwise the challenge's byte
  // length must match exactly: for a length of 8, the text "1234" gives OV_ERR_INVALID_PARAM.
  if (challengeLength >= 0 &&
      (challenge == nullptr || static_cast<int32_t>(strlen(challenge)) != challengeLength)) {
    log.Message("Error: challenge missing or of the wrong length");
    return log.Return(OV_ERR_INVALID_PARAM);
  }
  // The host range 1..9 is checked only after the challenge check.
  if (multiHost && (hostIndex < 1 || hostIndex > 9)) return log.Return(OV_ERR_INVALID_PARAM);
  if (otpLength == nullptr) return log.Return(OV_ERR_INVALID_PARAM);
  // A multi-host host has its own passcode length: the query and the size check use it, so a
  // code is never cut short.
  const int32_t needed = m_OVEngine->PasscodeLength(host);
  // This is the length query: nothing is generated, and the answer is OV_OK.
  if (otp == nullptr || *otpLength == 0) {
    *otpLength = needed;
    return log.Return(OV_OK);
  }
  if (*otpLength < needed) {
    *otpLength = needed;
    return log.Return(OV_ERR_BUFFER_TOO_SMALL);
  }
  try {
    const SecureString passcode =
        m_OVEngine->GetNextPasscode(challengeLength >= 0 ? challenge : nullptr, host);
    if (passcode.empty()) return log.Return(OV_ERR_OPERATION_FAILED);
    // At most *otpLength bytes are copied, and no terminator is written. For example, needed 6
    // with *otpLength 7 writes 6 characters; the caller's zero-filled seventh character ends the
    // string.
    std::memcpy(otp, passcode.data(), std::min<std::size_t>(passcode.size(), static_cast<std::size_t>(*otpLength)));
    return log.Return(OV_OK);
  } catch (const OVException& e) {
    log.Message(e.GetErrorString().c_str());
    // Apart from OV_ERR_INVALID_PARAM, every engine error code is reported as
    // OV_ERR_OPERATION_FAILED.
    return log.Return(e.GetErrorCode() == OV_ERR_INVALID_PARAM ? OV_ERR_INVALID_PARAM : OV_ERR_OPERATION_FAILED);
  }
}

int32_t OVHelper::OVHelper_GetRemainingTickCount(int32_t* seconds) {
  LogScope log("OVHelper::OVHelper_GetRemainingTickCount");
  // Like its sibling operations it needs the open token.
  if (!HasInstance()) return log.Return(OV_ERR_NO_INSTANCE);
  const int32_t left = m_OVEngine->GetRemainingTickCount();
  // A negative count from the engine means the token is not time-based; *seconds is then set to 0.
  if (left < 0) {
    *seconds = 0;
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
  *seconds = left;
  return log.Return(OV_OK);
}

int32_t OVHelper::OVHelper_ChangeTokenName(const char* newName) {
  LogScope log("OVHelper::OVHelper_ChangeTokenName");
  if (!HasInstance()) return log.Return(OV_ERR_NO_INSTANCE);
  if (m_OVEngine->GetTokenState() != ACTIVATED_STATE) return log.Return(OV_ERR_TOKEN_NOT_ACTIVATED);
  if (m_OVEngine->IsTokenLocked()) return log.Return(OV_ERR_TOKEN_LOCKED);
  if (!m_bPinVerified) return log.Return(OV_ERR_PIN_NOT_VERIFIED);
  const int32_t result = m_OVEngine->ChangeTokenName(newName);
  // The kept name follows the rename only when it succeeds, so later comparisons in
  // OVHelper_GetInstance match the token's real name.
  if (result == OV_OK) m_szTokenName = newName;
  return log.Return(result);
}

int32_t OVHelper::OVHelper_ResetToken() {
  LogScope log("OVHelper::OVHelper_ResetToken");
  const int32_t check = ResetOrDeleteChecks();
  if (check != OV_OK) return log.Return(check);
  if (m_OVEngine->ResetToken() != OV_OK) return log.Return(OV_ERR_OPERATION_FAILED);
  // After a reset the token needs activation again and its PIN must be verified anew.
  m_bPinVerified = false;
  m_OVEngine->SetTokenState(INSTALLED_STATE);
  return log.Return(OV_OK);
}

int32_t OVHelper::OVHelper_DeleteToken() {
  LogScope log("OVHelper::OVHelper_DeleteToken");
  const int32_t check = ResetOrDeleteChecks();
  if (check != OV_OK) return log.Return(check);
  if (m_OVEngine->DeleteToken() != OV_OK) return log.Return(OV_ERR_OPERATION_FAILED);
  // After deletion the token is also released, and the release result is what the caller receives.
  return log.Return(OVHelper_ReleaseInstance());
}

int32_t OVHelper::OVHelper_GetTokenInfo(OVTokenInfoA* info) {
  LogScope log("OVHelper::OVHelper_GetTokenInfo");
  if (!HasInstance()) return log.Return(OV_ERR_NO_INSTANCE);
  if (info == nullptr) return log.Return(OV_ERR_INVALID_PARAM);
  return log.Return(m_OVEngine->GetTokenInfo(*info));
}

int32_t OVHelper::PinLength() const { return m_OVEngine->GetPolicy().GetPolicyParameter("pinlen"); }

// The order sets which code wins when several apply: no instance, then not activated, then no PIN,
// then locked.
int32_t OVHelper::ValidatePinChecks() const {
  if (!HasInstance()) return OV_ERR_NO_INSTANCE;
  if (m_OVEngine->GetTokenState() != ACTIVATED_STATE) return OV_ERR_TOKEN_NOT_ACTIVATED;
  if (PinLength() == 0) return OV_ERR_PIN_NOT_SUPPORTED;
  if (m_OVEngine->IsTokenLocked()) return OV_ERR_TOKEN_LOCKED;
  return OV_OK;
}

int32_t OVHelper::ResetOrDeleteChecks() const {
  if (!HasInstance()) return OV_ERR_NO_INSTANCE;
  // A token that is not activated can be reset or deleted without a PIN. An activated one must be
  // unlocked and verified first.
  if (m_OVEngine->GetTokenState() == ACTIVATED_STATE) {
    if (m_OVEngine->IsTokenLocked()) return OV_ERR_TOKEN_LOCKED;
    if (!m_bPinVerified) return OV_ERR_PIN_NOT_VERIFIED;
  }
  return OV_OK;
}

bool OVHelper::IsPinChangeDue() const {
  const TokenData& record = m_OVEngine->Record();
  const int32_t useChanges = m_OVEngine->GetPolicy().GetPinUseChanges();
  // With a limit of 10 uses, a count of 11 makes the change due but 10 does not. A limit or count
  // of 0 skips this test and leaves only the expiry check below.
  if (useChanges != 0 && record.m_nPinUseCount != 0 && record.m_nPinUseCount > useChanges) return true;
  return IsPinExpired(record.m_PinChangeTime, record.m_nPinExpiryMonths,
                      platform::Current().clock->NowUnixSeconds());
}

template <class Record>
int32_t OVHelper::FreeTokenInfo(Record* info, bool listEntry, const char* function) {
  LogScope log(function);
  // List entries can be freed without an open token; a record from OV_GetTokenInfo* needs one.
  if (!listEntry && !HasInstance()) return log.Return(OV_ERR_NO_INSTANCE);
  if (info == nullptr) {
    log.Message("Error: pOVTokenInfo==NULL ");
    return log.Return(OV_ERR_INVALID_PARAM);
  }
  ReleaseTokenInfo(*info);
  return log.Return(OV_OK);
}

int32_t OVHelper::OVHelper_FreeTokenInfoA(OVTokenInfoA* info, bool listEntry) {
  return FreeTokenInfo(info, listEntry, "OVHelper::OVHelper_FreeTokenInfoA");
}

int32_t OVHelper::OVHelper_FreeTokenInfoW(OVTokenInfoW* info, bool listEntry) {
  return FreeTokenInfo(info, listEntry, "OVHelper::OVHelper_FreeTokenInfoW");
}

int32_t OVHelper::OVHelper_GetTokenList(OVTokenInfoA* list, int32_t* count) {
  LogScope log("OVHelper::OVHelper_GetTokenList");
  // Listing needs only initialisation, not an open token.
  if (!m_bInitialized) return log.Return(OV_ERR_NOT_INITIALIZED);
  return log.Return(GetTokenList(UniqueId(), list, count));
}

int32_t OVHelper::OVHelper_ImportLegacyTokenData(const char* tokenName) {
  LogScope log("OVHelper::OVHelper_ImportLegacyTokenData");
  // Each legacy profile found is imported by calling ImportProfileIntoToken with this helper.
  return log.Return(ImportLegacyTokenData(*this, tokenName, &ImportProfileIntoToken));
}

int32_t ImportProfileIntoToken(OVHelper& helper, const char* tokenName, const Ov80Profile& profile) {
  LogScope log("OVHelper::ImportProfileIntoToken");
  // The open goes through the normal path, so a token already open makes the import fail with
  // OV_ERR_INSTANCE_EXISTS or OV_ERR_OTHER_TOKEN_OPEN.
  const int32_t opened = helper.OVHelper_GetInstance(tokenName, 0);
  if (opened != OV_OK) return log.Return(opened);
  int32_t result = OV_ERR_OPERATION_FAILED;
  try {
    result = helper.m_OVEngine->ImportProfileData(profile) == OV_OK ? OV_OK : OV_ERR_OPERATION_FAILED;
  } catch (...) {
    result = OV_ERR_OPERATION_FAILED;
  }
  helper.OVHelper_ReleaseInstance();
  return log.Return(result);
}

}  // namespace ov
