#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace phonedb {
namespace {

TEST(Cp437Test, FrameBytesAreBoxDrawingCharacters) {
  struct Case {
    uint8_t byte;
    char32_t character;
  };
  const Case cases[] = {{0xDA, U'┌'}, {0xC4, U'─'}, {0xBF, U'┐'}, {0xB3, U'│'},
                        {0xC0, U'└'}, {0xD9, U'┘'}, {0xC3, U'├'}, {0xB4, U'┤'}};
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.character) << int(c.byte);
  }
}

TEST(Cp437Test, TableCoversEveryByteOnce) {
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  EXPECT_EQ(Cp437ToUnicode(0x82), U'é');
  EXPECT_EQ(Cp437ToUnicode(0xE1), U'ß');
  EXPECT_EQ(Cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'⌂');
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    char32_t c = Cp437ToUnicode(static_cast<uint8_t>(byte));
    EXPECT_TRUE(byte < 32 || byte == 127 || byte >= 128 ? c >= 128 : c == char32_t(byte)) << byte;
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 255u);  // no two bytes share a character
}

TEST(Cp437Test, UnicodeMapsBackToItsByte) {
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte);
  }
  EXPECT_EQ(UnicodeToCp437(U'x'), 'x');
  EXPECT_EQ(UnicodeToCp437(U'€'), -1);
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), -1);  // a control glyph is not typed as a control
}

TEST(Cp437Test, Utf8TextHasNoControlBytes) {
  EXPECT_EQ(Cp437ToUtf8("\xDA\xC4\xBF ok"), "┌─┐ ok");
  std::string text = Cp437ToUtf8(std::string("\x1b[2J\a\0", 6));
  EXPECT_EQ(text, "←[2J• ");
  for (char c : text) EXPECT_FALSE(c >= 0 && c < 32) << int(c);
}

}  // namespace
}  // namespace phonedb
