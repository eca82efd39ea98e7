#include "platform/linux/LinuxClock.h"

#include <sys/timex.h>
#include <time.h>

namespace ov::platform {

int64_t LinuxClock::NowUnixSeconds() {
  timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec);
}

Clock::Sync LinuxClock::SyncState() {
  // Modes 0 only reads; no privilege needed. The kernel answers TIME_ERROR (and sets STA_UNSYNC)
  // while no time daemon has disciplined the clock.
  timex tx{};
  const int state = ntp_adjtime(&tx);
  if (state == -1) return Sync::Unknown;
  if (state == TIME_ERROR || (tx.status & STA_UNSYNC) != 0) return Sync::NotSynchronized;
  return Sync::Synchronized;
}

}  // namespace ov::platform
