// Fuzzes the reading of an enrollment server's Date header. Whatever the text, a date that reads
// is one the parser would write back the same way: IMF-fixdate text of the result parses to the
// same second, and a result is never outside what four-digit years allow.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "enroll/HttpDate.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto seconds = ov::ParseHttpDate(text);
  if (!seconds) return 0;
  // 0000-01-01 to 9999-12-31 23:59:59.
  Check(*seconds >= -62'167'219'200 && *seconds <= 253'402'300'799);
  const std::time_t t = static_cast<std::time_t>(*seconds);
  std::tm parts{};
  if (gmtime_r(&t, &parts) == nullptr) return 0;
  char imf[64];
  const std::size_t n = std::strftime(imf, sizeof imf, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  if (n == 0 || parts.tm_year + 1900 < 1000) return 0;  // strftime does not pad the year
  Check(ov::ParseHttpDate(std::string_view(imf, n)) == seconds);
  return 0;
}
