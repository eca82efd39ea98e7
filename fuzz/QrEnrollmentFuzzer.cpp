// A QR code's text is whatever the code's maker put there. The input is split at zero bytes into
// the texts of several codes. Besides not crashing: a string found is one of the texts (or one
// after the link's prefix), valid with an https URL, and every text is wiped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/EnrollmentString.h"
#include "frontend/QrEnrollment.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    texts.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  const std::vector<std::string> copies = texts;
  const ov::frontend::QrEnrollment found = ov::frontend::FindQrEnrollment(texts);
  for (const std::string& text : texts) {
    if (!text.empty()) std::abort();
  }
  if (found.count != copies.size()) std::abort();
  if (found.outcome == ov::frontend::QrEnrollment::Outcome::Found) {
    if (found.index >= copies.size()) std::abort();
    if (copies[found.index].find(found.enrollmentString) == std::string::npos) std::abort();
    const auto parsed = ov::frontend::ParseEnrollmentString(found.enrollmentString);
    if (!parsed || !parsed->url.starts_with("https://")) std::abort();
  } else if (!found.enrollmentString.empty()) {
    std::abort();
  }
  static_cast<void>(ov::frontend::QrEnrollmentMessage(found));
  return 0;
}
