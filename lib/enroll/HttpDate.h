// HttpDate: the value of an HTTP Date header as Unix seconds, in any of the three forms HTTP
// allows a sender (IMF-fixdate "Sun, 06 Nov 1994 08:49:37 GMT", the obsolete RFC 850 form
// "Sunday, 06-Nov-94 08:49:37 GMT" and asctime's "Sun Nov  6 08:49:37 1994").
//
// The header comes from the network and only feeds a warning, so the parser is strict: exact
// spacing, case and field widths, a real calendar date whose weekday matches the name, hours
// 00-23, minutes 00-59, seconds 00-60 (a leap second reads as the second before the next minute).
// Anything else is absent rather than guessed at. A two-digit RFC 850 year is 1970-2069.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov {

std::optional<std::int64_t> ParseHttpDate(std::string_view text);

}  // namespace ov
