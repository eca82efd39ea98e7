// A passcode or activation code on the clipboard: marked so that clipboard history and monitors
// leave it out, and taken off after 30 s, on the next copy or when asked, but only while the
// clipboard still holds this copy (its sequence number is unchanged): what the user copied since
// is never touched.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ov::app::win32 {

class SecretClipboard {
 public:
  static constexpr UINT kClearAfterMs = 30000;

  static SecretClipboard& Instance();

  // `owner` is the window that opens the clipboard.
  void copySecret(HWND owner, std::string_view utf8);
  void clearIfOurs();
  // True while the clipboard still holds the copy made last.
  bool holdsSecret() const { return m_sequence != 0 && GetClipboardSequenceNumber() == m_sequence; }

  // The clipboard's text in UTF-8, and emptying it whatever it holds.
  static std::string text(HWND owner);
  static void clear(HWND owner);

 private:
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);

  HWND m_owner = nullptr;
  DWORD m_sequence = 0;
  UINT_PTR m_timer = 0;
};

}  // namespace ov::app::win32
