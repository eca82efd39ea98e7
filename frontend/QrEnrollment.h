// The enrollment string among the texts of the QR codes in an image: an administrators' portal
// shows either the bare string or the link "orvanti:enrollment=STRING".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ov::frontend {

struct QrEnrollment {
  enum class Outcome { Found, NoCode, NoEnrollmentString };
  Outcome outcome = Outcome::NoCode;
  // The bare enrollment string (without the link's prefix), when found.
  std::string enrollmentString;
  std::size_t index = 0;  // which code held it, from 0, in reading order
  std::size_t count = 0;  // how many codes there were

  QrEnrollment() = default;
  QrEnrollment(const QrEnrollment&) = delete;
  QrEnrollment& operator=(const QrEnrollment&) = delete;
  QrEnrollment(QrEnrollment&& other) noexcept;
  QrEnrollment& operator=(QrEnrollment&& other) noexcept;
  // The string may carry a password.
  ~QrEnrollment();
};

// The first text, in the order given, that is an enrollment string with an https URL, or the
// link to one. The texts are wiped (they may carry a password).
QrEnrollment FindQrEnrollment(std::vector<std::string>& texts);

// What to tell the user: for a string found in one of several codes which one it was; for none,
// why. Empty for a string found in the only code.
std::string QrEnrollmentMessage(const QrEnrollment& found);

}  // namespace ov::frontend
