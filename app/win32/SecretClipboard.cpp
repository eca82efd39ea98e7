/*
 * Keeps one process-wide record of the last secret this program put on the clipboard: the window
 * that opened it, the clipboard's sequence number just after the copy, and the clearing timer.
 * copySecret first clears any earlier copy of ours and then writes the text with two marker
 * formats. It records the sequence number and starts a thread timer, whose callback reaches
 * clearIfOurs through Instance(). clearIfOurs empties the clipboard only while that sequence
 * number is unchanged. text and clear are static and use none of the recorded state.
 */
#include "app/win32/SecretClipboard.h"

#include <cstring>

#include "app/core/AppLog.h"
#include "app/core/SharedValues.h"
#include "app/core/Text.h"

namespace ov::app::win32 {

namespace {

// A global block holding `size` bytes copied from `data`, for SetClipboardData.
HGLOBAL Block(const void* data, std::size_t size) {
  // A movable block, the kind SetClipboardData takes; once a set succeeds the system owns it, so
  // callers free it only when the set fails.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (block == nullptr) return nullptr;
  void* at = GlobalLock(block);
  std::memcpy(at, data, size);
  GlobalUnlock(block);
  return block;
}

// Opening fails while another program holds the clipboard: a few tries, briefly apart.
bool Open(HWND owner) {
  // Five tries 20 ms apart, so about 100 ms of waiting before giving up with the clipboard
  // unopened.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(20);
  }
  return false;
}

}  // namespace

SecretClipboard& SecretClipboard::Instance() {
  static SecretClipboard instance;
  return instance;
}

void SecretClipboard::copySecret(HWND owner, std::string_view utf8) {
  AppLog log("SecretClipboard::copySecret");
  // Takes off our earlier copy and kills its timer, so only the newest copy ever has a timer
  // running.
  clearIfOurs();
  std::wstring wide = FromUtf8(utf8);
  if (!Open(owner)) {
    SecretText::Wipe(wide);
    return;
  }
  // Drops every format already there and makes `owner` the owner, so the text and the markers are
  // all the clipboard holds.
  EmptyClipboard();
  // Size counts the terminating null: "1234" gives 5 wchar_t, 10 bytes.
  if (HGLOBAL text = Block(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t))) {
    if (SetClipboardData(CF_UNICODETEXT, text) == nullptr) GlobalFree(text);
  }
  SecretText::Wipe(wide);
  // Clipboard monitors skip the copy, and the clipboard's history does not keep it.
  const DWORD no = 0;
  // A failed registration or allocation only skips that marker; the text stays placed.
  if (UINT exclude = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing")) {
    if (HGLOBAL block = Block(&no, sizeof no)) {
      if (SetClipboardData(exclude, block) == nullptr) GlobalFree(block);
    }
  }
  if (UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory")) {
    if (HGLOBAL block = Block(&no, sizeof no)) {
      if (SetClipboardData(history, block) == nullptr) GlobalFree(block);
    }
  }
  CloseClipboard();
  m_owner = owner;
  // Read after CloseClipboard, so it includes our writes; holdsSecret and clearIfOurs compare
  // against it.
  m_sequence = GetClipboardSequenceNumber();
  // m_timer is 0 here after clearIfOurs, so this creates a new thread timer and stores its ID.
  m_timer = SetTimer(nullptr, m_timer, kClearAfterMs, &SecretClipboard::OnTimer);
}

void SecretClipboard::clearIfOurs() {
  if (m_timer != 0) {
    KillTimer(nullptr, m_timer);
    m_timer = 0;
  }
  if (m_sequence == 0) return;
  const DWORD ours = m_sequence;
  // Reset before the check, so a later call after someone else's copy does nothing.
  m_sequence = 0;
  if (GetClipboardSequenceNumber() != ours) return;  // someone copied since: not ours to clear
  AppLog log("SecretClipboard::clearIfOurs");
  if (Open(m_owner)) {
    EmptyClipboard();
    CloseClipboard();
    log.Message("Passcode taken off the clipboard");
  }
}

void CALLBACK SecretClipboard::OnTimer(HWND, UINT, UINT_PTR, DWORD) { Instance().clearIfOurs(); }

std::string SecretClipboard::text(HWND owner) {
  std::string utf8;
  // Missing text and a clipboard that cannot be opened both return an empty string.
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !Open(owner)) return utf8;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* at = static_cast<const wchar_t*>(GlobalLock(data))) {
      std::wstring wide(at);
      GlobalUnlock(data);
      utf8 = ToUtf8(wide);
      SecretText::Wipe(wide);
    }
  }
  CloseClipboard();
  return utf8;
}

// Empties whatever is there; the recorded sequence no longer matches, so holdsSecret turns false.
void SecretClipboard::clear(HWND owner) {
  if (Open(owner)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

}  // namespace ov::app::win32
