// UTF-8: putting characters into bytes and taking them out again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace phonedb {

// Appends the UTF-8 bytes of `character` (at most U+10FFFF) to `out`.
void AppendUtf8(std::string& out, char32_t character);

// One character taken from UTF-8 bytes.
struct Utf8Character {
  char32_t character = 0;
  // Bytes it took; 0 when the bytes at the position are not UTF-8.
  size_t length = 0;
};

// The character that starts at `position` of `bytes` (which must be inside them). A byte
// that cannot start a character, a sequence cut short, an overlong form, a surrogate or a
// value above U+10FFFF gives length 0.
Utf8Character DecodeUtf8(std::string_view bytes, size_t position);

// The position of the first byte of `bytes` that is not part of a UTF-8 character, or npos
// when all of them are.
size_t FindInvalidUtf8(std::string_view bytes);

}  // namespace phonedb
