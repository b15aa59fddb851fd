// Code page 437, the character set of the program's texts, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace phonedb {

// The character a code page 437 byte shows on the console: the printable ASCII range as
// itself, 1..31 and 127 as their console glyphs (smileys, arrows, the house), 128..255 as
// accented letters, Greek letters, block and box-drawing characters. Byte 0 shows as a blank.
char32_t Cp437ToUnicode(uint8_t byte);

// The code page 437 byte of a character typed on a Unicode keyboard: 0..127 as themselves,
// the characters of bytes 128..255 as those bytes; -1 for a character the code page lacks.
int UnicodeToCp437(char32_t character);

// Whether a text (an entry's value, a typed key) can hold the byte as a character: the
// printable ASCII range 32..126 and the page's letters, signs and drawing characters
// 128..255. Bytes 0..31 and 127 are control codes, whatever glyph the console shows for them.
bool IsTextByte(uint8_t byte);

// The byte of `character` in such a text, or -1 when the text cannot hold it (a control
// character, or a character the code page lacks).
int TextByteOf(char32_t character);

// The bytes as UTF-8 text, each through Cp437ToUnicode, so no byte reaches a terminal as a
// control character.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace phonedb
