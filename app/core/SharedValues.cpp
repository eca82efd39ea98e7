/*
 * Holds secret wide texts that are overwritten before their memory goes back, along with the
 * values screens share. The passcode, the activation code and the server clock offset are each
 * tagged with the token name that was current when they were stored. Every reader compares that
 * tag with g_szTokenName, so once the current token changes, another token's values are hidden or
 * dropped.
 */
#include "app/core/SharedValues.h"

#include <utility>

#include <cstring>

#include "frontend/WipeBytes.h"

namespace ov::app {
namespace {

// A zero-byte wipe is skipped, so no call is made for an empty buffer.
void Wipe(void* data, std::size_t bytes) {
  if (bytes == 0) return;
  // The wipe is never optimised away, unlike a memset before a free.
  ov::frontend::WipeBytes(data, bytes);
}

}  // namespace

void SecretText::assign(std::wstring_view text) {
  // Clearing first wipes and releases the old buffer; reserving the exact size then lets assign
  // fill a single buffer without growing it.
  clear();
  m_text.reserve(text.size());
  m_text.assign(text);
}

void SecretText::Wipe(std::wstring& text) {
  ::ov::app::Wipe(text.data(), text.capacity() * sizeof(wchar_t));
  text.clear();
}

void SecretText::clear() {
  // The whole capacity: a shorter value may have replaced a longer one in the same buffer.
  ::ov::app::Wipe(m_text.data(), m_text.capacity() * sizeof(wchar_t));
  m_text.clear();
  // Asks the string to give back the buffer that was just wiped.
  m_text.shrink_to_fit();
}

void SharedValues::setTokenName(std::wstring_view name) {
  // Naming the same token again keeps its passcode and offset, while another name drops both. The
  // activation code is left in place; activationCodePending simply stops reporting it.
  if (passcodeToken != name) {
    g_szPasscode.clear();
    passcodeToken.clear();
  }
  if (serverClockOffsetToken != name) {
    serverClockOffset.reset();
    serverClockOffsetToken.clear();
  }
  g_szTokenName.assign(name);
}

void SharedValues::setServerClockOffset(std::optional<int32_t> seconds) {
  serverClockOffset = seconds;
  // The offset is tagged only when there is one; storing nothing leaves the tag empty.
  serverClockOffsetToken.assign(seconds ? g_szTokenName.view() : std::wstring_view());
}

std::optional<int32_t> SharedValues::takeServerClockOffset() {
  // The offset is handed out once: a second call, or a call after switching tokens, gets nothing.
  if (serverClockOffsetToken != g_szTokenName.view()) return std::nullopt;
  serverClockOffsetToken.clear();
  return std::exchange(serverClockOffset, std::nullopt);
}

void SharedValues::setPasscode(std::wstring_view passcode) {
  g_szPasscode.assign(passcode);
  passcodeToken.assign(g_szTokenName.view());
}

std::wstring_view SharedValues::currentPasscode() const {
  if (passcodeToken != g_szTokenName.view()) return {};
  return g_szPasscode.view();
}

void SharedValues::setActivationCode(std::wstring_view code) {
  g_szActivationCode.assign(code);
  activationCodeToken.assign(g_szTokenName.view());
}

bool SharedValues::activationCodePending() const {
  return !g_szActivationCode.empty() && activationCodeToken == g_szTokenName.view();
}

void SharedValues::forgetActivationCode() {
  g_szActivationCode.clear();
  activationCodeToken.clear();
}

void SharedValues::destroyInternalData() {
  // A SecretText field left out of this list is not wiped here.
  for (SecretText* text :
       {&g_szPrefilledUserId, &g_szPrefilledPassword, &g_szTokenName, &g_szEnrollmentUrl,
        &g_szUserId, &g_szPassword, &g_szSoftPin, &g_szActivationCode, &g_szNewPin, &g_szChallenge,
        &g_szPasscode, &g_szCurrentPin, &g_szChangedPin}) {
    text->clear();
  }
  passcodeToken.clear();
  activationCodeToken.clear();
  serverClockOffset.reset();
  serverClockOffsetToken.clear();
  g_qrCodeNote = {};
  g_nSoftPinMinLength = 0;
  g_nSoftPinMaxLength = 0;
  g_nSoftPinComplexity = 0;
}

SharedValues& Shared() {
  static SharedValues values;
  return values;
}

}  // namespace ov::app
