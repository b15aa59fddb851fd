#include "platform/form_text.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace phonedb {
namespace {

TEST(FormTextTest, MapsCharactersToTheBytesAValueHolds) {
  struct Case {
    const char* name;
    std::string utf8;
    bool transliterate;
    std::string bytes;
    std::u32string unheld;
  };
  const Case cases[] = {
      {"ASCII", "Smith, John", false, "Smith, John", U""},
      {"code page 437 letters", "J\xC3\xB6rg M\xC3\xBCller", false, "J\x94rg M\x81ller", U""},
      {"cp437 letters stay when transliterating", "caf\xC3\xA9", true, "caf\x82", U""},
      {"sharp s and pound",
       "Stra\xC3\x9F"
       "e \xC2\xA3",
       false,
       "Stra\xE1"
       "e \x9C",
       U""},
      {"letter outside cp437",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       false,
       "?\xA2"
       "d?",
       U"\u0141\u017A"},
      {"transliterated",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       true,
       "L\xA2"
       "dz",
       U""},
      {"ligature", "\xC5\x92uvre", true, "OEuvre", U""},
      {"typographic marks", "\xE2\x80\x9Chi\xE2\x80\x9D \xE2\x80\x93 \xE2\x80\xA6", true,
       "\"hi\" - ...", U""},
      {"each unheld character once",
       "\xE2\x82\xAC"
       "1 \xE2\x82\xAC"
       "2",
       false, "?1 ?2", U"\u20AC"},
      {"euro has no transliteration", "\xE2\x82\xAC", true, "?", U"\u20AC"},
      {"line break refused", "a\nb", false, "a?b", U"\n"},
      {"line breaks as blanks", "a\r\nb\nc\rd\te", true, "a b c d e", U""},
      {"control character",
       "a\x01"
       "b",
       true, "a?b", U"\u0001"},
      {"DEL", "a\x7F", false, "a?", U"\u007F"},
      {"not UTF-8", "M\xFCller", true, "M?ller", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    FormText text = Utf8ToFormText(c.utf8, c.transliterate);
    EXPECT_EQ(text.bytes, c.bytes) << c.name;
    EXPECT_EQ(text.unheld, c.unheld) << c.name;
  }
}

TEST(FormTextTest, EveryHighByteSurvivesTheWayOutAndBack) {
  std::string stored;
  for (int byte = 128; byte < 256; ++byte) stored.push_back(static_cast<char>(byte));
  for (int byte = 32; byte < 127; ++byte) stored.push_back(static_cast<char>(byte));
  FormText back = Utf8ToFormText(Cp437ToUtf8(stored), false);
  EXPECT_EQ(back.bytes, stored);
  EXPECT_TRUE(back.unheld.empty());
}

TEST(FormTextTest, TransliterationsAreAscii) {
  for (char32_t c = 0x80; c < 0x2100; ++c) {
    for (char a : TransliterationOf(c)) {
      EXPECT_GE(a, 32) << static_cast<int>(c);
      EXPECT_LE(a, 126) << static_cast<int>(c);
    }
  }
  EXPECT_EQ(TransliterationOf(U'\u0151'), "o");
  EXPECT_EQ(TransliterationOf(U'\u1EC7'), "e");
  EXPECT_EQ(TransliterationOf(U'\u00DE'), "TH");
  EXPECT_EQ(TransliterationOf(U'A'), "");
  EXPECT_EQ(TransliterationOf(U'\u20AC'), "");
}

}  // namespace
}  // namespace phonedb
