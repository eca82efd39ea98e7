/*
 * Parses an HTTP Date value into seconds since the Unix epoch. ParseHttpDate chooses one of three
 * form readers by the character after a three-letter day name. Each reader walks a Reader cursor
 * over the text, fills a Fields record, and only when the whole text was consumed passes the
 * record to Resolve. Resolve checks the calendar date, the time and the weekday before it computes
 * the seconds. Reader's failure flag is sticky, so the readers call every step unconditionally and
 * test once at the end.
 */
#include "enroll/HttpDate.h"

#include <array>

namespace ov {

namespace {

constexpr std::array<std::string_view, 7> kShortDays = {"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads the text left to right; every step fails once anything has failed.
class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  bool Literal(std::string_view expected) {
    // The assignment both returns false and latches the failure. A text shorter than `expected`
    // fails too, because substr clips it.
    if (!m_ok || m_text.substr(0, expected.size()) != expected) return m_ok = false;
    m_text.remove_prefix(expected.size());
    return true;
  }

  // Exactly `width` digits.
  int Digits(std::size_t width) {
    int value = 0;
    // The loop stops at the first failure and returns a partial value, which callers discard
    // because Done() is then false. With at most four digits the value stays at or below 9999.
    for (std::size_t i = 0; i < width && m_ok; ++i) {
      if (m_text.empty() || m_text.front() < '0' || m_text.front() > '9') {
        m_ok = false;
        break;
      }
      value = value * 10 + (m_text.front() - '0');
      m_text.remove_prefix(1);
    }
    return value;
  }

  // asctime's day of the month: two characters, the first a space below 10.
  int PaddedDay() {
    // For " 6" the space is skipped and one digit is read, giving 6. For "16", Digits(2) gives 16.
    if (m_ok && m_text.size() >= 2 && m_text[0] == ' ') {
      m_text.remove_prefix(1);
      return Digits(1);
    }
    const int day = Digits(2);
    if (m_ok && day < 10) m_ok = false;  // "06" is not asctime's form
    return day;
  }

  // The index in `names` of the one that comes next; -1 when none does.
  template <std::size_t N>
  int OneOf(const std::array<std::string_view, N>& names) {
    if (!m_ok) return -1;
    for (std::size_t i = 0; i < N; ++i) {
      // No name in these tables is a prefix of another, so the first match is the only one.
      if (m_text.substr(0, names[i].size()) == names[i]) {
        m_text.remove_prefix(names[i].size());
        return static_cast<int>(i);
      }
    }
    m_ok = false;
    return -1;
  }

  // Any characters left after the last field fail the parse.
  bool Done() const { return m_ok && m_text.empty(); }

 private:
  std::string_view m_text;
  bool m_ok = true;
};

struct Fields {
  int weekday = -1;
  int year = 0;
  int month = -1;  // 0-based
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

void ReadTime(Reader& in, Fields& f) {
  f.hour = in.Digits(2);
  in.Literal(":");
  f.minute = in.Digits(2);
  in.Literal(":");
  f.second = in.Digits(2);
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Month is 0-based, so 1 is February. 2000 is a leap year (divisible by 400), but 1900 is not.
  return month == 1 && IsLeap(year) ? 29 : kDays[static_cast<std::size_t>(month)];
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as months 11 and 12 of the previous year, so the leap day falls at
  // the end of the computed year. Trace for 1970-01-01: y=1969, era=4, yoe=369, doy=306,
  // doe=135080, and 4*146097+135080-719468 = 0.
  y -= m <= 2;
  // Rounds the division toward minus infinity for negative years. Year 0 in January gives y=-1 and
  // era=-1.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<std::int64_t> Resolve(const Fields& f) {
  // The month is tested first because DaysInMonth indexes its table with it. Day 0 and 31 Nov both
  // fail here.
  if (f.month < 0 || f.day < 1 || f.day > DaysInMonth(f.year, f.month)) return std::nullopt;
  if (f.hour > 23 || f.minute > 59 || f.second > 60) return std::nullopt;
  const std::int64_t days =
      DaysFromCivil(f.year, static_cast<unsigned>(f.month + 1), static_cast<unsigned>(f.day));
  // 1970-01-01 was a Thursday.
  const auto weekday = static_cast<int>(((days % 7) + 11) % 7);
  // ((days%7)+11)%7 keeps the weekday in 0..6 even for negative days: day 0 gives 4 ("Thu"), and
  // day -1 gives 3. A name that does not match the date, such as "Mon, 06 Nov 1994", fails here.
  if (weekday != f.weekday) return std::nullopt;
  // A leap second folds onto the one before it, so 23:59:60 yields the same value as 23:59:59.
  const int second = f.second == 60 ? 59 : f.second;
  return days * 86'400 + f.hour * 3'600 + f.minute * 60 + second;
}

std::optional<std::int64_t> ImfFixdate(std::string_view text) {
  Reader in(text);
  Fields f;
  // Every later step becomes a no-op once one has failed, so there are no checks in between.
  f.weekday = in.OneOf(kShortDays);
  in.Literal(", ");
  f.day = in.Digits(2);
  in.Literal(" ");
  f.month = in.OneOf(kMonths);
  in.Literal(" ");
  f.year = in.Digits(4);
  in.Literal(" ");
  ReadTime(in, f);
  in.Literal(" GMT");
  return in.Done() ? Resolve(f) : std::nullopt;
}

std::optional<std::int64_t> Rfc850(std::string_view text) {
  Reader in(text);
  Fields f;
  f.weekday = in.OneOf(kLongDays);
  in.Literal(", ");
  f.day = in.Digits(2);
  in.Literal("-");
  f.month = in.OneOf(kMonths);
  in.Literal("-");
  const int year = in.Digits(2);
  // A two-digit year pivots at 70: "69" gives 2069, "70" gives 1970, and "94" gives 1994.
  f.year = year < 70 ? 2000 + year : 1900 + year;
  in.Literal(" ");
  ReadTime(in, f);
  in.Literal(" GMT");
  return in.Done() ? Resolve(f) : std::nullopt;
}

std::optional<std::int64_t> Asctime(std::string_view text) {
  Reader in(text);
  Fields f;
  f.weekday = in.OneOf(kShortDays);
  in.Literal(" ");
  f.month = in.OneOf(kMonths);
  in.Literal(" ");
  f.day = in.PaddedDay();
  in.Literal(" ");
  ReadTime(in, f);
  in.Literal(" ");
  f.year = in.Digits(4);
  return in.Done() ? Resolve(f) : std::nullopt;
}

}  // namespace

std::optional<std::int64_t> ParseHttpDate(std::string_view text) {
  // The forms differ by the character after the day name: ", " then a digit (IMF-fixdate), a
  // long day name (RFC 850), or a space (asctime). Each reader checks the whole text anyway.
  if (text.size() > 3 && text[3] == ',') return ImfFixdate(text);
  if (text.size() > 3 && text[3] == ' ') return Asctime(text);
  // Everything else goes here, including texts shorter than four characters and the empty text,
  // which fail at the first day name.
  return Rfc850(text);
}

}  // namespace ov
