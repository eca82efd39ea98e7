/*
 * Keeps one process-wide answerer in a function-local static. ShowBox asks it when it is set and
 * otherwise shows MessageBoxW.
 */
#include "app/win32/MessageBoxes.h"

#include <utility>

namespace ov::app::win32 {

namespace {
BoxAnswerer& Answerer() {
  static BoxAnswerer answerer;
  return answerer;
}
}  // namespace

BoxAnswerer SetBoxAnswerer(BoxAnswerer answerer) {
  // Returning the replaced answerer lets a test put it back.
  return std::exchange(Answerer(), std::move(answerer));
}

int ShowBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT type) {
  if (const BoxAnswerer& answerer = Answerer()) return answerer({owner, text, caption, type});
  return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

}  // namespace ov::app::win32
