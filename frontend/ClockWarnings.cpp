/*
 * Picks one of eight table texts for a server clock offset: behind or ahead by its sign, and
 * seconds, minutes, hours or days by its size. It returns that id with its number, or the text
 * formatted from them.
 */
#include "frontend/ClockWarnings.h"

#include "frontend/StringTable.h"

namespace ov::frontend {

namespace {

constexpr int kBehindSeconds = 641;  // then minutes, hours, days
constexpr int kAheadSeconds = 645;

}  // namespace

std::string ClockNotSynchronizedText() { return OVString(kClockNotSynchronizedString); }

std::string ServerClockOffsetText(int64_t offsetSeconds) {
  const std::optional<ClockGapString> gap = ServerClockOffsetString(offsetSeconds);
  return gap ? LoadOVString(gap->id, gap->amount) : std::string();
}

std::optional<ClockGapString> ServerClockOffsetString(int64_t offsetSeconds) {
  // A server ahead of the computer means the computer is behind.
  const bool behind = offsetSeconds > 0;
  const int64_t gap = behind ? offsetSeconds : -offsetSeconds;
  if (gap <= 60) return std::nullopt;
  int unit = 0;
  int64_t amount = gap;
  if (gap >= 48 * 3600) {
    unit = 3;
    amount = gap / 86'400;
  } else if (gap >= 120 * 60) {
    unit = 2;
    amount = gap / 3'600;
  } else if (gap >= 120) {
    unit = 1;
    amount = gap / 60;
  }
  // Example: offset 7300 is behind, and 7300 ≥ 7200 picks hours with 7300 / 3600 = 2, giving id
  // 641 + 2 = 643; offset -90 picks seconds ahead, id 645 with 90.
  return ClockGapString{(behind ? kBehindSeconds : kAheadSeconds) + unit,
                        static_cast<int>(amount)};
}

}  // namespace ov::frontend
