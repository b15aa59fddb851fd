// The entry date and weekday stamped on every write: the later of the date typed into the
// form and today's date, with the weekday computed from it.
#pragma once

#include <string>
#include <string_view>

#include "entry/configuration.h"
#include "platform/clock.h"

namespace phonedb {

// A decimal number read from the front of a text, the way the date fields are read.
//
// Leading blanks, tabs and line feeds are skipped; then an optional "+" or "-", digits and at
// most one decimal point. Reading stops at the first character that cannot continue the number:
// a blank inside the digits ends it ("1 5" is 1), exponents are not read ("2E3" is 2) and there
// are no prefixes for other bases ("&H10" and "0x10" are 0). A text that does not begin with a
// number is 0.
struct TextNumber {
  double value = 0;
  // The number without sign, leading zeros, trailing zeros of the fraction or a bare decimal
  // point: 5 for "05" and "5.", 5.5 for "5.50", .5 for "0.5", 0 for "0.0". Never longer than
  // the text it was read from, so it fits wherever the text did.
  std::string decimalForm;
};
TextNumber NumberOfText(std::string_view text);

// The nearest integer, halves to the even neighbour (5.5 gives 6, 6.5 gives 6); values beyond
// the range of int are held at its ends.
int RoundHalfEven(double value);

// The weekday of a Gregorian date by Zeller's congruence, 0 = Sunday to 6 = Saturday. Month 1
// to 12 (other values are still computed with, never out of range), day of the month, the
// year's last two digits and its first two digits.
int ZellerWeekday(int month, int day, int yearInCentury, int century);

// Stamps the entry date: reads today's date from the clock and the form date from fields 31
// (month, a number or the beginning of a month name), 32 (day) and 33 (year), keeps the form
// date when it is later than today (compared as the texts year, month, day) and today's date
// otherwise. Sets field 30 to the weekday's name, 31 to the month's name, 32 to the day without
// a leading zero and 33 to the four-digit year, each at its field's width, and answers the five
// image bytes: weekday 1..7 (1 = Sunday), month, day, century, year in century.
std::string StampEntryDate(EntryFields& entry, const FieldTable& fields, Clock& clock);

}  // namespace phonedb
