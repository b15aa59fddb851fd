// One content line of a vCard file, "[group.]NAME[;PARAM=value[,value]...]:value", as the
// vCard reader reads it: its header found as views into the line, without allocating, or the
// line read into a VCardProperty; and a 2.1 value decoded as a 3.0 card would hold it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tool/formats/vcard.h"

namespace phonedb {

// Whether two texts are the same but for the case of the letters "a" to "z", as names,
// parameters and BEGIN:VCARD are compared.
bool SameLetters(std::string_view a, std::string_view b);
// Most texts compared differ in size: that is found without a call.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameLetters(a, b);
}

// A character of a property, group or parameter name: a letter, a digit or "-".
inline bool IsVCardNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Whether `values`, or one of the values between its commas, is `value` but for case.
bool HoldsVCardValue(std::string_view values, std::string_view value);

// What is wrong with a line that is not a content line.
enum class VCardLineFault {
  kNone,
  kNoName,
  kNoNameAfterGroup,
  kParameterWithoutName,
  kQuoteNotClosed,
  kQuoteInsideValue,
  kNoColon,
};

// What the parse of one content line found, as views into the line.
struct VCardLineHeader {
  VCardLineFault fault = VCardLineFault::kNone;
  std::string_view group;
  // The property name as written; empty when the line fails before it is read.
  std::string_view name;
  std::string_view value;  // everything after the colon
  // What its parameters say of the value: ENCODING=QUOTED-PRINTABLE, ENCODING=BASE64, and a
  // CHARSET of ISO-8859-1 or Windows-1252.
  bool quotedPrintable = false;
  bool base64 = false;
  bool latin1 = false;
};

// The fault of a header in words ("no colon after the name and parameters of TEL"); empty
// when it has none.
std::string VCardFaultText(const VCardLineHeader& header);

// The header of a line; nothing is allocated.
VCardLineHeader ReadVCardLineHeader(std::string_view text);

// Reads a line into `property`, which is empty, its parameters gathered ("TYPE=HOME;TYPE=VOICE"
// as one with two values, a bare 2.1 parameter as TYPE or ENCODING): the parts the line has
// before its fault, if it has one.
VCardLineHeader ReadVCardProperty(std::string_view text, VCardProperty& property);

// Properties whose values can be large and that no entry keeps (PHOTO, LOGO, SOUND, KEY):
// their values are neither decoded nor kept.
bool IsLargeVCardProperty(std::string_view name);

// The value of a property read from a line with `header` decoded: quoted-printable undone,
// ISO-8859-1 made UTF-8 when the CHARSET says so, line breaks as "\n", and then ENCODING and
// CHARSET dropped. Answers a fault when the value or a parameter is not UTF-8.
std::optional<std::string> DecodeVCardValue(VCardProperty& property, const VCardLineHeader& header);

}  // namespace phonedb
