/*
 * Converts between characters and UTF-8 bytes, keeping no state between calls. The validity search
 * skips leading ASCII in bulk, then advances by the length the decoder reports, taking length 0 as
 * the failure.
 */
#include "platform/utf8.h"

#include <cstdint>
#include <cstring>

namespace phonedb {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // U+00E9 becomes C3 A9: its upper bits go into the lead byte, its low six into the
    // continuation byte.
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

Utf8Character DecodeUtf8(std::string_view bytes, size_t position) {
  const auto lead = static_cast<uint8_t>(bytes[position]);
  if (lead < 0x80) return {lead, 1};
  size_t length;
  char32_t value;
  char32_t smallest;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return {};
  }
  // Must precede the loop, which reads length - 1 further bytes without checking the end.
  if (bytes.size() - position < length) return {};
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(bytes[position + i]);
    if ((next & 0xC0) != 0x80) return {};
    value = (value << 6) | (next & 0x3F);
  }
  // E0 80 80 decodes to 0, below 0x800, so it is refused as overlong; ED A0 80 gives the surrogate
  // U+D800.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
  return {value, length};
}

size_t FindInvalidUtf8(std::string_view bytes) {
  size_t position = 0;
  // Most text is ASCII, which is read without decoding, eight bytes at a time.
  while (bytes.size() - position >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes.data() + position, 8);
    // A set top bit marks a non-ASCII byte. The position stays at the start of this word, so the
    // loop below finds the exact byte.
    if ((word & 0x8080808080808080u) != 0) break;
    position += 8;
  }
  while (position < bytes.size()) {
    if (static_cast<uint8_t>(bytes[position]) < 0x80) {
      ++position;
      continue;
    }
    Utf8Character c = DecodeUtf8(bytes, position);
    if (c.length == 0) return position;
    position += c.length;
  }
  return std::string_view::npos;
}

}  // namespace phonedb
