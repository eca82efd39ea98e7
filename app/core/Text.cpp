/*
 * Turns Text values into UTF-8 strings, converts between UTF-8 and the library's wide strings, and
 * trims white space from typed input. The converters go one code point at a time through
 * AppendUtf8 and AppendWide. Input that cannot be converted becomes U+FFFD, so a bad byte or
 * surrogate never stops a conversion.
 */
#include "app/core/Text.h"

#include <cstdint>

#include "frontend/DisplayText.h"
#include "frontend/StringTable.h"

namespace ov::app {

std::string Text::str() const {
  // With id 0 the literal is returned. Otherwise the count of numbers picks the loader, and with
  // three or more numbers only the first two are passed.
  if (id == 0) return literal;
  switch (numbers.size()) {
    case 0:
      return frontend::OVString(id);
    case 1:
      return frontend::LoadOVString(id, numbers[0]);
    default:
      return frontend::LoadOVString(id, numbers[0], numbers[1]);
  }
}

std::string DisplayName(std::string_view name) { return frontend::DisplayName(name); }

std::string DisplayName(std::wstring_view name) { return frontend::DisplayName(ToUtf8(name)); }

void AppendUtf8(std::string& out, char32_t c) {
  // A lone surrogate or a number past Unicode has no UTF-8 form.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  // One to four bytes, chosen by size; for example, U+00E9 becomes 0xC3 0xA9.
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

namespace {

void AppendWide(std::wstring& out, char32_t c) {
  // With a 16-bit wchar_t, a code point above U+FFFF is written as a surrogate pair; U+1F600 gives
  // 0xF600 after subtraction, so 0xD83D then 0xDE00.
  if constexpr (sizeof(wchar_t) == 2) {
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
      return;
    }
  }
  out += static_cast<wchar_t>(c);
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<char32_t>(text[i]);
    if constexpr (sizeof(wchar_t) == 2) {
      // A high surrogate followed by a low one is joined and both are consumed. A lone surrogate
      // goes to AppendUtf8 unchanged, and it is written there as U+FFFD.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
        const auto low = static_cast<char32_t>(text[i + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::wstring FromUtf8(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the number of continuation bytes; a continuation byte or a byte of 0xF8
    // or above as a lead gives -1.
    const int extra = lead < 0x80             ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    // Only the lead byte is replaced and skipped, so each byte after it is decoded on its own.
    if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size())) {
      // A stray continuation byte or a sequence cut off at the end.
      AppendWide(out, kReplacement);
      ++i;
      continue;
    }
    // The lead keeps 5, 4 or 3 payload bits for one, two or three continuation bytes (0x3F >>
    // extra).
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (next & 0x3F);
    }
    // kLeast rejects overlong forms: C0 80 decodes to 0, below 0x80, and becomes U+FFFD. Leads of
    // F5 and above decode past 0x10FFFF and are rejected too.
    static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (!valid || c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      AppendWide(out, kReplacement);
      ++i;
      continue;
    }
    AppendWide(out, c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

bool IsBlank(wchar_t c) {
  // Listed in full rather than asked of iswspace, whose answer depends on the locale.
  switch (c) {
    case L' ':
    case L'\t':
    case L'\n':
    case L'\v':
    case L'\f':
    case L'\r':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+2000 to U+200A are the spaces of differing widths.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::wstring_view Trimmed(std::wstring_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // The result points into the caller's text and is valid only while that text lives.
  return text;
}

}  // namespace ov::app
