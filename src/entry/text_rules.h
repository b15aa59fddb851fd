// Small text rules shared by the entry codec, the entry date, the editor and the output.
#pragma once

#include <string>
#include <string_view>

namespace phonedb {

// The text without its leading and trailing blanks. Only the blank (character 32) is removed;
// tabs, zero bytes and every other character stay. A text of blanks only, and the empty text,
// give the empty text.
std::string TrimBlanks(std::string_view text);

// TrimBlanks as a view into `text`, for a caller that only reads the result.
std::string_view BlankTrimmed(std::string_view text);

// The text cut or filled with blanks on the right to exactly `width` characters: every
// value of the entry holds exactly its field's width.
std::string FitToWidth(std::string_view text, int width);

// FitToWidth into `value`, which keeps its room: a value set again and again is not allocated
// each time. `text` may be a view of `value` itself.
void FitInto(std::string& value, std::string_view text, int width);

// The character with "a" to "z" turned into "A" to "Z"; every other character, bytes above
// 127 included, stays.
char UpperCase(char c);

// The text with UpperCase applied to each character.
std::string UpperCased(std::string_view text);

// A typed number reduced to its digits.
struct NormalizedNumber {
  // The characters "0" to "9" of the text in their order, with one "0" put in front when
  // their count is odd; empty when the text has no digit.
  std::string digits;
  // One byte per two digits from the front, each byte's value being that two-digit number
  // (0 to 99); half as long as `digits`.
  std::string bytes;
};

// Used for telephone numbers (which must give exactly ten digits), building numbers and
// apartment numbers. "(416) 555-1234" gives the digits 4165551234 and the bytes
// 41, 65, 55, 12, 34; "12A" gives 12 and one byte 12; "123" gives 0123 and the bytes 1, 23.
NormalizedNumber NormalizePhoneNumber(std::string_view text);

}  // namespace phonedb
