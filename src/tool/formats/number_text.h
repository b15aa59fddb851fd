// Telephone numbers as other programs' files write them: which of them an entry's number
// fields can hold (ten North American digits, area code and number, nothing else), and the
// words that say what a number is for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tool/formats/incoming_entry.h"

namespace phonedb {

// `text` without the blanks around it and without the "tel:" of a vCard 4.0 URI.
std::string NumberAsWritten(std::string_view text);

// The ten digits of `text` when it is a North American number: with the country code +1 (or
// a leading 1 before the ten digits), or without any country code, and made of digits and
// the separators blank, "-", ".", "/", "(" and ")" only, its area code not starting with 0
// or 1 (unless `anyAreaCode`: the tool's own files hold what entries hold, and F2 takes any
// ten digits). Anything else answers nothing: a
// number of another country ("+45 32 12 34 56", "0045 ..."), an extension ("212-555-0199 ext
// 22", a tel: URI's ";ext="), a short or local number, letters, "0612 345 678". Such a number keeps
// its meaning only as text.
std::optional<std::string> NorthAmericanDigits(std::string_view text, bool anyAreaCode = false);

// A label as one lower-case word for MISC: letters and digits, one "-" for each run of
// anything else, apostrophes dropped ("Work Fax" work-fax, "Assistant's" assistants); "tel"
// when nothing is left.
std::string NumberLabel(std::string_view text);

// The kind of number a label names: one holding "fax" a fax, mobile, cell and iphone a cell,
// work and business work, home home, anything else another number.
NumberKind KindOfLabel(const std::string& label);

}  // namespace phonedb
