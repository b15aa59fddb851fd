#include "entry/entry_date.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "entry/entry_image.h"
#include "entry/text_rules.h"

namespace phonedb {

namespace {

// Decimal digits that a double holds exactly, however they are summed.
constexpr size_t kExactDigits = 15;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

long long FloorDiv(long long a, long long b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0);
}

int NumberIn(std::string_view text) {
  return RoundHalfEven(NumberOfText(text).value);
}

std::string_view FirstTwo(std::string_view text) {
  return text.substr(0, 2);
}

std::string_view LastTwo(std::string_view text) {
  return text.size() < 2 ? text : text.substr(text.size() - 2);
}

bool SameInUpperCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperCase(a[i]) != UpperCase(b[i])) return false;
  }
  return true;
}

// The decimal form of the first month whose name begins with the text, "0" when none does.
// The empty text begins every name and gives January.
std::string MonthByName(std::string_view text) {
  for (int month = 1; month < static_cast<int>(MonthNames.size()); ++month) {
    std::string_view name = MonthNames[month];
    if (text.size() <= name.size() && SameInUpperCase(name.substr(0, text.size()), text)) {
      return std::to_string(month);
    }
  }
  return "0";
}

// A one-character text gets a "0" in front.
std::string TwoCharacters(std::string text) {
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

// The month as typed when it reads as a number above 0 and at most 12, otherwise the number of
// the month whose name it begins ("0" for none).
std::string FormMonth(std::string_view value) {
  std::string text = TrimBlanks(value);
  double number = NumberOfText(text).value;
  if (!(number > 0 && number <= 12)) text = MonthByName(text);
  return TwoCharacters(text);
}

// The day's decimal form when it reads as a number above 0 and at most 31, otherwise "00".
std::string FormDay(std::string_view value) {
  TextNumber number = NumberOfText(TrimBlanks(value));
  bool valid = number.value > 0 && number.value <= 31;
  return TwoCharacters(valid ? number.decimalForm : "00");
}

// The year's decimal form when it reads as a number from 0 to 9999, otherwise "0000"; zeros in
// front make it four characters long at least.
std::string FormYear(std::string_view value) {
  TextNumber number = NumberOfText(TrimBlanks(value));
  std::string text = number.value >= 0 && number.value <= 9999 ? number.decimalForm : "0000";
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  return text;
}

// Year, month and day joined, for comparing two dates as texts.
std::string DateText(std::string_view year, std::string_view month, std::string_view day) {
  std::string text;
  text.reserve(year.size() + month.size() + day.size());
  text.append(year).append(month).append(day);
  return text;
}

char DateByte(int value) {
  return static_cast<char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace

TextNumber NumberOfText(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  std::string_view whole = text.substr(start, at - start);
  std::string_view fraction;
  if (at < text.size() && text[at] == '.') {
    size_t fractionStart = ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
    fraction = text.substr(fractionStart, at - fractionStart);
  }
  std::string_view literal = text.substr(start, at - start);

  TextNumber number;
  if (literal.size() == whole.size() && whole.size() <= kExactDigits) {
    // Whole digits only, few enough that the sum is exact: the value from_chars would give.
    for (char digit : whole) number.value = number.value * 10 + (digit - '0');
  } else {
    auto result = std::from_chars(literal.data(), literal.data() + literal.size(), number.value,
                                  std::chars_format::fixed);
    if (result.ec == std::errc::result_out_of_range) {
      number.value = whole.find_first_not_of('0') == std::string_view::npos ? 0 : HUGE_VAL;
    }
  }
  if (negative) number.value = -number.value;

  size_t significant = whole.find_first_not_of('0');
  whole.remove_prefix(significant == std::string_view::npos ? whole.size() : significant);
  size_t lastSignificant = fraction.find_last_not_of('0');
  fraction =
      fraction.substr(0, lastSignificant == std::string_view::npos ? 0 : lastSignificant + 1);
  number.decimalForm.append(whole);
  if (!fraction.empty()) number.decimalForm.append(".").append(fraction);
  if (number.decimalForm.empty()) number.decimalForm.push_back('0');
  return number;
}

int RoundHalfEven(double value) {
  constexpr double kLow = std::numeric_limits<int>::min();
  constexpr double kHigh = std::numeric_limits<int>::max();
  if (std::isnan(value)) return 0;
  if (value <= kLow) return std::numeric_limits<int>::min();
  if (value >= kHigh) return std::numeric_limits<int>::max();
  double below = std::floor(value);
  double rest = value - below;
  if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0)) below += 1;
  return static_cast<int>(below);
}

int ZellerWeekday(int monthNumber, int day, int yearNumber, int centuryNumber) {
  // Wide enough that no value an int can hold overflows below.
  long long month = monthNumber, yearInCentury = yearNumber, century = centuryNumber;
  // Months count from March, so January and February belong to the year before.
  if (month <= 2) {
    month += 10;
    if (yearInCentury == 0) {
      yearInCentury = 99;
      century -= 1;
    } else {
      yearInCentury -= 1;
    }
  } else {
    month -= 2;
  }
  long long f = FloorDiv(13 * month - 1, 5);
  long long s =
      f - 2 * century + FloorDiv(yearInCentury, 4) + FloorDiv(century, 4) + day + yearInCentury;
  return static_cast<int>(((s % 7) + 7) % 7);
}

std::string StampEntryDate(EntryFields& entry, const FieldTable& fields, Clock& clock) {
  SystemDate today = clock.Today();
  SystemDate form{FormMonth(entry[kMonthField]), FormDay(entry[kDayField]),
                  FormYear(entry[kYearField])};
  bool formIsLater =
      DateText(form.year, form.month, form.day) > DateText(today.year, today.month, today.day);
  SystemDate& date = formIsLater ? form : today;
  const int month = NumberIn(date.month);
  const int day = NumberIn(date.day);
  const int century = NumberIn(FirstTwo(date.year));
  const int yearInCentury = NumberIn(LastTwo(date.year));
  int weekday = ZellerWeekday(month, day, yearInCentury, century);
  // Shown without its leading zero: "05" as "5 ", which reads as the same day.
  if (!date.day.empty() && date.day[0] == '0') date.day = {date.day.back(), ' '};

  std::string_view monthName =
      month >= 0 && month < static_cast<int>(MonthNames.size()) ? MonthNames[month] : "";
  FitInto(entry[kWeekdayField], DayNames[weekday + 1], fields[kWeekdayField].width);
  FitInto(entry[kMonthField], monthName, fields[kMonthField].width);
  FitInto(entry[kDayField], date.day, fields[kDayField].width);
  FitInto(entry[kYearField], date.year, fields[kYearField].width);

  return {DateByte(weekday + 1), DateByte(month), DateByte(day), DateByte(century),
          DateByte(yearInCentury)};
}

}  // namespace phonedb
