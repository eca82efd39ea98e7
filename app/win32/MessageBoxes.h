// Every box the Win32 view shows goes through here, so a test can answer it instead of a person:
// with an answerer set, the box is not shown and the answerer's value (IDOK, IDYES, IDNO) is used.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace ov::app::win32 {

struct BoxRequest {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT type;  // MB_ flags
};
using BoxAnswerer = std::function<int(const BoxRequest&)>;

// Sets (or, with an empty function, removes) the answerer; returns the one it replaces.
BoxAnswerer SetBoxAnswerer(BoxAnswerer answerer);

// MessageBoxW, or the answerer's answer.
int ShowBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type);

}  // namespace ov::app::win32
