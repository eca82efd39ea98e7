/*
 * Finds the first QR code text that parses as an enrollment string with an https URL, bare or
 * after the link prefix, copies it into a QrEnrollment and wipes every input text. QrEnrollment
 * wipes its string on destruction and before move-assignment, and QrEnrollmentMessage turns its
 * outcome, index and count into a table line.
 */
#include "frontend/QrEnrollment.h"

#include <string_view>

#include "frontend/EnrollmentString.h"
#include "frontend/StringTable.h"
#include "frontend/WipeBytes.h"

namespace ov::frontend {
namespace {

constexpr std::string_view kLinkPrefix = "orvanti:enrollment=";
constexpr std::string_view kHttps = "https://";

// Overwrites the bytes before clearing, since clear alone leaves the old characters in the buffer.
void Wipe(std::string& text) {
  WipeBytes(text.data(), text.size());
  text.clear();
}

std::string_view Trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The enrollment string a code's text holds, as a view into the text, or nothing.
std::string_view Candidate(std::string_view text) {
  text = Trim(text);
  // Trimmed again after the prefix, so blanks between the prefix and the string are dropped; the
  // prefix match is case-sensitive.
  if (text.starts_with(kLinkPrefix)) text = Trim(text.substr(kLinkPrefix.size()));
  if (text.empty()) return {};
  std::optional<EnrollmentString> parsed = ParseEnrollmentString(text);
  const bool valid =
      parsed && parsed->url.starts_with(kHttps) && parsed->url.size() > kHttps.size();
  // The parsed copy is discarded; only the view into the caller's text is returned.
  if (parsed && parsed->passphrase) Wipe(*parsed->passphrase);
  return valid ? text : std::string_view();
}

}  // namespace

QrEnrollment::QrEnrollment(QrEnrollment&& other) noexcept
    : outcome(other.outcome),
      enrollmentString(std::move(other.enrollmentString)),
      index(other.index),
      count(other.count) {
  // A moved-from string is valid but unspecified; clearing it leaves the source's destructor
  // nothing to wipe.
  other.enrollmentString.clear();
}

QrEnrollment& QrEnrollment::operator=(QrEnrollment&& other) noexcept {
  if (this != &other) {
    // The old string is wiped before it is replaced, otherwise its bytes would be released
    // unwiped.
    Wipe(enrollmentString);
    outcome = other.outcome;
    enrollmentString = std::move(other.enrollmentString);
    other.enrollmentString.clear();
    index = other.index;
    count = other.count;
  }
  return *this;
}

QrEnrollment::~QrEnrollment() { Wipe(enrollmentString); }

QrEnrollment FindQrEnrollment(std::vector<std::string>& texts) {
  QrEnrollment found;
  found.count = texts.size();
  found.outcome =
      texts.empty() ? QrEnrollment::Outcome::NoCode : QrEnrollment::Outcome::NoEnrollmentString;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (found.outcome == QrEnrollment::Outcome::Found) break;
    const std::string_view candidate = Candidate(texts[i]);
    if (candidate.empty()) continue;
    found.outcome = QrEnrollment::Outcome::Found;
    found.enrollmentString.assign(candidate);
    found.index = i;
  }
  // Runs only after the assign above has copied the match, because candidate views point into
  // these texts.
  for (std::string& text : texts) Wipe(text);
  return found;
}

std::string QrEnrollmentMessage(const QrEnrollment& found) {
  switch (found.outcome) {
    case QrEnrollment::Outcome::NoCode:
      return OVString(703);
    case QrEnrollment::Outcome::NoEnrollmentString:
      return found.count == 1 ? OVString(704) : LoadOVString(705, static_cast<int>(found.count));
    case QrEnrollment::Outcome::Found:
      break;
  }
  if (found.count <= 1) return {};
  // Example: a match in the code at index 1 of 3 gives "QR code 2 of 3 holds the enrollment
  // string."
  return LoadOVString(710, static_cast<int>(found.index + 1), static_cast<int>(found.count));
}

}  // namespace ov::frontend
