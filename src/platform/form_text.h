// Text between the outside world (UTF-8) and an entry's values (bytes).
//
// What a value can hold (IsTextByte of platform/cp437.h): the printable ASCII characters
// (32..126) and the characters of code page 437's bytes 128..255 (accented letters such as
// é, ü, ñ, ß, some Greek letters, signs, box drawing), which the form lets a user type, shows
// and keeps unchanged and the listing prints as they are. It cannot hold line breaks, tabs
// or other control characters (a zero byte would end a value inside the stored entry), nor
// any character outside code page 437 (ł, ő, Š, €, quotation marks like “ ”).
//
// Going out, values are read as code page 437 (Cp437ToUtf8 of platform/cp437.h), so every
// stored byte becomes a UTF-8 character and nothing is lost; coming in, each character goes
// back to its byte.
#pragma once

#include <string>
#include <string_view>

namespace phonedb {

struct FormText {
  // The value's bytes. A character that could not be put in stands as "?".
  std::string bytes;
  // The characters that could not be put in, each once, in the order they first appear.
  // A byte that is not UTF-8 counts as U+FFFD.
  std::u32string unheld;
};

// `utf8` as a value's bytes. With `transliterate`, a character the value cannot hold is
// replaced when it is a Latin letter with a diacritic (by its base letter: ł l, Ő O, Ş S),
// a ligature (Œ OE, Ĳ IJ), a typographic quote or dash (by ' " -), the ellipsis (by ...),
// or a line break or tab (by one blank). Characters that code page 437 holds stay as they
// are in either case: é is stored as é.
FormText Utf8ToFormText(std::string_view utf8, bool transliterate);

// `text` made safe to show on a terminal in a message: each byte that is not UTF-8 and each
// control character (C0, DEL, C1: an escape sequence of a file would drive the terminal)
// stands as U+FFFD; the rest is unchanged.
std::string ShownText(std::string_view text);

// The ASCII replacement of `character` that transliteration uses, or empty when it has none.
std::string_view TransliterationOf(char32_t character);

}  // namespace phonedb
