// What the front ends say about the computer's clock, which time-based passcodes depend on: the
// system's own word that nothing keeps the clock in step, and the gap an enrollment server's
// Date header showed. Never a dialog: a line next to the count-down or after the enrollment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ov/ov_api.h"

namespace ov::frontend {

// The string number of the line for a clock the system does not keep in step, and its text.
inline constexpr int kClockNotSynchronizedString = 640;
std::string ClockNotSynchronizedText();

// The line for a server clock's gap as a string number and its one number.
struct ClockGapString {
  int id;
  int amount;
};

// The line for a server clock `offsetSeconds` ahead of the computer's (negative: behind it), in
// whole seconds up to 119, minutes up to 119, hours up to 47, then days, rounded down, so the
// number is never below 2; empty within a minute either way, where the reply's travel time and
// the header's one-second grain leave nothing worth saying.
std::string ServerClockOffsetText(int64_t offsetSeconds);
// The same as a string number and its number; absent within a minute.
std::optional<ClockGapString> ServerClockOffsetString(int64_t offsetSeconds);

// Inline: only the front ends, which link the library, call these.

// True when the system says nothing keeps its clock in step (not when it cannot say).
inline bool ClockNotSynchronized() {
  int32_t status = OV_CLOCK_UNKNOWN;
  return OV_GetClockStatus(&status) == OV_OK && status == OV_CLOCK_NOT_SYNCHRONIZED;
}

// The line for the clock now, or empty when the system keeps it in step or cannot say.
inline std::string ClockStatusText() {
  return ClockNotSynchronized() ? ClockNotSynchronizedText() : std::string();
}

// The last enrollment's server clock offset, if its server sent a Date header.
inline std::optional<int32_t> LastServerClockOffset() {
  int32_t seconds = 0;
  if (OV_GetServerClockOffset(&seconds) != OV_OK) return std::nullopt;
  return seconds;
}

// The line for the last enrollment's server clock, or empty.
inline std::string LastServerClockOffsetText() {
  const std::optional<int32_t> seconds = LastServerClockOffset();
  return seconds ? ServerClockOffsetText(*seconds) : std::string();
}

}  // namespace ov::frontend
