/* Preloaded into orvanti-cli by the tests: answers the kernel's clock-state queries as
 * OV_TEST_CLOCK_STATE says ("synchronized", "error"; anything else: not synchronized), so that a
 * real process can be shown each state whatever the machine running the tests says. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/timex.h>

static int Answer(struct timex* tx) {
  const char* state = getenv("OV_TEST_CLOCK_STATE");
  if (state != NULL && strcmp(state, "error") == 0) {
    errno = EPERM;
    return -1;
  }
  if (state != NULL && strcmp(state, "synchronized") == 0) {
    tx->status = STA_PLL;
    return TIME_OK;
  }
  tx->status = STA_UNSYNC;
  return TIME_ERROR;
}

int ntp_adjtime(struct timex* tx) { return Answer(tx); }
int adjtimex(struct timex* tx) { return Answer(tx); }
