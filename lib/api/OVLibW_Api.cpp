// The wide (W) OV_ functions. They only convert their text arguments to UTF-8 (a null argument
// stays null), call the A function and convert what comes back; the converted copies are wiped.
// The lock is taken by the A function, so a W function holds it only while its A call runs. Any
// exception in the conversion answers OV_ERR_OPERATION_FAILED.
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "api/Boundary.h"
#include "common/TokenInfoRecords.h"
#include "common/WideText.h"

using namespace ov;

namespace {

// Passcodes have at most 8 characters; the narrow call gets room for them and a terminator.
constexpr std::size_t kNarrowOtpBuffer = 9;

}  // namespace

extern "C" {

int32_t OV_InitializeW(const wchar_t* uniqueId, int32_t reserved) {
  LogScope log("OV_InitializeW");
  log.Wide("uniqueId", uniqueId);
  // The narrowed copy is a temporary that lives until the end of the full expression, so the
  // pointer it hands over stays valid for the whole A call, and it is wiped when that expression
  // ends.
  return log.Return(Guard(log, [&] { return OV_InitializeA(NarrowArgument(uniqueId).get(), reserved); }));
}

int32_t OV_CreateInstanceW(const wchar_t* tokenName, int32_t reserved) {
  LogScope log("OV_CreateInstanceW");
  log.Wide("tokenName", tokenName);
  return log.Return(
      Guard(log, [&] { return OV_CreateInstanceA(NarrowArgument(tokenName).get(), reserved); }));
}

int32_t OV_GenerateActivationCodeW(const wchar_t* policy, wchar_t* activationCode) {
  LogScope log("OV_GenerateActivationCodeW");
  log.Wide("policy", policy);
  try {
    // The narrow buffer starts zeroed, and a null output pointer is passed on as null, so the A
    // function's own argument check decides that case; the wide copy below runs only on OV_OK.
    char code[OV_ACTIVATION_CODE_SIZE] = {};
    const int32_t result = OV_GenerateActivationCodeA(NarrowArgument(policy).get(),
                                                      activationCode ? code : nullptr);
    if (result == OV_OK) {
      // strnlen is bounded by the buffer, so a code without a terminator is never read past
      // OV_ACTIVATION_CODE_SIZE bytes; wcsncpy then writes at most that many wide characters,
      // zero-padding the rest.
      const std::wstring wide = NarrowToWide(std::string_view(code, strnlen(code, sizeof code)));
      std::wcsncpy(activationCode, wide.c_str(), OV_ACTIVATION_CODE_SIZE);
    }
    return log.Return(result);
  } catch (...) {
    log.Message("Error: Crash");
    // The token may have taken the policy already: put it back to its installed state.
    OV_ResetToken();
    return log.Return(OV_ERR_OPERATION_FAILED);
  }
}

int32_t OV_PerformAutoEnrollmentW(const wchar_t* url, const wchar_t* userId,
                                  const wchar_t* password, const wchar_t* softPin,
                                  const wchar_t* deviceName, int32_t timeOutSeconds,
                                  int32_t* softPinMinLength, int32_t* softPinMaxLength,
                                  int32_t* softPinComplexity) {
  LogScope log("OV_PerformAutoEnrollmentW");
  // Both globals are reset before any argument is converted, so a conversion that throws still
  // leaves them at unknown and absent instead of the previous run's values; the A function resets
  // them again.
  SetEnrollmentFailure(OV_ENROLL_FAILURE_UNKNOWN);
  SetServerClockOffset(std::nullopt);
  log.Wide("url", url);
  log.Wide("userId", userId);
  log.Wide("deviceName", deviceName);
  return log.Return(Guard(log, [&] {
    return OV_PerformAutoEnrollmentA(
        NarrowArgument(url).get(), NarrowArgument(userId).get(), NarrowArgument(password).get(),
        NarrowArgument(softPin).get(), NarrowArgument(deviceName).get(), timeOutSeconds,
        softPinMinLength, softPinMaxLength, softPinComplexity);
  }));
}

int32_t OV_SetPinValidationW(const wchar_t* pin) {
  LogScope log("OV_SetPinValidationW");
  return log.Return(Guard(log, [&] { return OV_SetPinValidationA(NarrowArgument(pin).get()); }));
}

int32_t OV_SetOTPValidationW(const wchar_t* softPin, int32_t minLength, int32_t maxLength,
                             int32_t complexity) {
  LogScope log("OV_SetOTPValidationW");
  return log.Return(Guard(log, [&] {
    return OV_SetOTPValidationA(NarrowArgument(softPin).get(), minLength, maxLength, complexity);
  }));
}

int32_t OV_SetPinW(const wchar_t* pin) {
  LogScope log("OV_SetPinW");
  return log.Return(Guard(log, [&] { return OV_SetPinA(NarrowArgument(pin).get()); }));
}

int32_t OV_ChangePinW(const wchar_t* oldPin, const wchar_t* newPin) {
  LogScope log("OV_ChangePinW");
  return log.Return(Guard(log, [&] {
    return OV_ChangePinA(NarrowArgument(oldPin).get(), NarrowArgument(newPin).get());
  }));
}

int32_t OV_ValidatePinW(const wchar_t* pin) {
  LogScope log("OV_ValidatePinW");
  return log.Return(Guard(log, [&] { return OV_ValidatePinA(NarrowArgument(pin).get()); }));
}

int32_t OV_GenerateOtpW(const wchar_t* challenge, int32_t hostIndex, wchar_t* otp,
                        int32_t* otpLength) {
  LogScope log("OV_GenerateOtpW");
  log.Wide("challenge", challenge);
  log.Number("hostIndex", hostIndex);
  return log.Return(Guard(log, [&] {
    const NarrowArgument narrowChallenge(challenge);
    // With no output buffer the call goes straight through, because the A form checks only
    // otpLength and leaves a null passcode buffer to the helper.
    if (otp == nullptr) return OV_GenerateOtpA(narrowChallenge.get(), hostIndex, nullptr, otpLength);
    char passcode[kNarrowOtpBuffer] = {};
    // The narrow passcode is wiped when the lambda exits by any path, including an exception from
    // NarrowToWide.
    WipeOnExit wipe(passcode, sizeof passcode);
    const int32_t result = OV_GenerateOtpA(narrowChallenge.get(), hostIndex, passcode, otpLength);
    if (result == OV_OK) {
      const std::wstring wide = NarrowToWide(std::string_view(passcode, strnlen(passcode, sizeof passcode)));
      // The terminator is copied too: an 8-character passcode writes 9 wide characters, so the
      // caller's buffer must hold the passcode plus one.
      std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, otp);
    }
    return result;
  }));
}

int32_t OV_ChangeTokenNameW(const wchar_t* newName) {
  LogScope log("OV_ChangeTokenNameW");
  log.Wide("newName", newName);
  return log.Return(Guard(log, [&] { return OV_ChangeTokenNameA(NarrowArgument(newName).get()); }));
}

int32_t OV_GetTokenInfoW(OVTokenInfoW* info) {
  LogScope log("OV_GetTokenInfoW");
  return log.Return(Guard(log, [&] {
    OVTokenInfoA narrow{};
    // A null info is passed on as null for the A check to answer; the narrow record is released on
    // every path below, so its strings never outlive this call, even when conversion throws.
    const int32_t result = OV_GetTokenInfoA(info ? &narrow : nullptr);
    try {
      if (result == OV_OK) OVTokenInfoA2W(narrow, *info);
    } catch (...) {
      ReleaseTokenInfo(narrow);
      throw;
    }
    ReleaseTokenInfo(narrow);
    return result;
  }));
}

int32_t OV_FreeTokenInfoW(OVTokenInfoW* info) {
  LogScope log("OV_FreeTokenInfoW");
  // Runs without the library lock.
  return log.Return(Guard(log, [&]() -> int32_t {
    if (info == nullptr) {
      log.Message("INVALID_PARAM");
      return OV_ERR_INVALID_PARAM;
    }
    // Unlike OV_FreeTokenInfoA, this does not use CallLocked: it only needs the library object to
    // exist and does not ask whether it is initialized.
    if (!g_pOVHelper) return OV_ERR_NOT_INITIALIZED;
    return g_pOVHelper->OVHelper_FreeTokenInfoW(info, false);
  }));
}

int32_t OV_GetTokenListW(OVTokenInfoW* list, int32_t* count) {
  LogScope log("OV_GetTokenListW");
  return log.Return(Guard(log, [&] {
    // With no list or no positive count there is nothing to convert, and the A call alone answers
    // with a null list.
    if (list == nullptr || count == nullptr || *count <= 0) return OV_GetTokenListA(nullptr, count);
    std::vector<OVTokenInfoA> narrow(static_cast<std::size_t>(*count));  // zeroed records
    int32_t result = OV_GetTokenListA(narrow.data(), count);
    try {
      // Conversion is bounded by both the records allocated and the count the A call returned,
      // clamped at zero: 5 records in and 3 reported converts 3, and a reported 7 still converts
      // only 5.
      const auto filled = std::min<std::size_t>(narrow.size(), std::max(*count, 0));
      for (std::size_t i = 0; result == OV_OK && i < filled; ++i) OVTokenInfoA2W(narrow[i], list[i]);
    } catch (...) {
      // Every allocated entry is released, filled or not, before the exception goes on to Guard.
      for (auto& entry : narrow) ReleaseTokenInfo(entry);
      throw;
    }
    for (auto& entry : narrow) ReleaseTokenInfo(entry);
    return result;
  }));
}

int32_t OV_FreeTokenListW(OVTokenInfoW* list, int32_t count) {
  LogScope log("OV_FreeTokenListW");
  log.Number("count", count);
  return log.Return(CallLocked(log, list != nullptr, [&](OVHelper& h) {
    int32_t result = OV_OK;
    // Only the last entry's result is returned, and a count of zero or less frees nothing and
    // answers OV_OK.
    for (int32_t i = 0; i < count; ++i) result = h.OVHelper_FreeTokenInfoW(&list[i], true);
    return result;
  }));
}

int32_t OV_ImportLegacyTokenDataW(const wchar_t* tokenName) {
  LogScope log("OV_ImportLegacyTokenDataW");
  log.Wide("tokenName", tokenName);
  return log.Return(Guard(log, [&]() -> int32_t {
    // Null and empty names are rejected before conversion; any other name meets the A function's
    // own rules once narrowed.
    if (tokenName == nullptr || *tokenName == L'\0') {
      log.Message("INVALID_PARAM");
      return OV_ERR_INVALID_PARAM;
    }
    return OV_ImportLegacyTokenDataA(NarrowArgument(tokenName).get());
  }));
}

}  // extern "C"
