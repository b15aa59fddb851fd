#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace phonedb {
namespace {

TEST(Utf8Test, EncodesAndDecodesEveryLength) {
  struct Case {
    char32_t character;
    std::string bytes;
  };
  const Case cases[] = {
      {U'A', "A"},
      {U'\u00E9', "\xC3\xA9"},
      {U'\u07FF', "\xDF\xBF"},
      {U'\u20AC', "\xE2\x82\xAC"},
      {U'\uFFFD', "\xEF\xBF\xBD"},
      {U'\U0001F600', "\xF0\x9F\x98\x80"},
      {U'\U0010FFFF', "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendUtf8(out, c.character);
    EXPECT_EQ(out, c.bytes);
    Utf8Character decoded = DecodeUtf8(c.bytes, 0);
    EXPECT_EQ(decoded.character, c.character);
    EXPECT_EQ(decoded.length, c.bytes.size());
  }
}

TEST(Utf8Test, FindsTheFirstByteThatIsNotUtf8) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t invalid;
  };
  const size_t none = std::string::npos;
  const Case cases[] = {
      {"ASCII", "plain text", none},
      {"mixed", "M\xC3\xBCller \xE2\x82\xAC", none},
      {"empty", "", none},
      {"Latin-1 byte", "M\xFCller", 1},
      {"lone continuation", "ab\x80", 2},
      {"cut short at the end", "ab\xE2\x82", 2},
      {"cut short by ASCII",
       "\xC3"
       "A",
       0},
      {"overlong slash", "\xC0\xAF", 0},
      {"overlong three-byte", "\xE0\x80\xAF", 0},
      {"surrogate", "x\xED\xA0\x80", 1},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"byte FF", "ok\xFF", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(FindInvalidUtf8(c.bytes), c.invalid) << c.name;
}

}  // namespace
}  // namespace phonedb
