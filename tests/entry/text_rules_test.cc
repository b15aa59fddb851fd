#include "entry/text_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/record_test_support.h"

namespace phonedb {
namespace {

using namespace std::string_literals;
using testing::Bytes;

TEST(TrimBlanksTest, RemovesOnlyBlanksAtBothEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const std::vector<Case> cases = {
      {"  Ann Lee  ", "Ann Lee"}, {"Ann", "Ann"},         {"", ""},         {"      ", ""},
      {"\tAnn\t", "\tAnn\t"},     {" \0x\0 "s, "\0x\0"s}, {" \0 "s, "\0"s}, {"  a  b  ", "a  b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimBlanks(c.text), c.trimmed) << '"' << c.text << '"';
  }
}

TEST(UpperCasedTest, TurnsOnlyAToZ) {
  struct Case {
    std::string text;
    std::string upper;
  };
  const std::vector<Case> cases = {
      {"smith", "SMITH"},
      {"O'Neil-2b", "O'NEIL-2B"},
      {"", ""},
      {"\x81\xe9z\0a"s, "\x81\xe9Z\0A"s},  // bytes above 127 and zero bytes stay
      {"`{@[", "`{@["},                    // the neighbours of the letters stay
  };
  for (const Case& c : cases) EXPECT_EQ(UpperCased(c.text), c.upper) << '"' << c.text << '"';
}

TEST(NormalizePhoneNumberTest, KeepsDigitsPadsOddCountsAndPairsThem) {
  struct Case {
    std::string text;
    std::string digits;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"(416) 555-1234", "4165551234", Bytes({41, 65, 55, 12, 34})},
      {"416555123", "0416555123", Bytes({4, 16, 55, 51, 23})},
      {"12A", "12", Bytes({12})},
      {"123", "0123", Bytes({1, 23})},
      {"0", "00", Bytes({0})},
      {"99", "99", Bytes({99})},
      {"no digits", "", ""},
      {"", "", ""},
      {"3232323232", "3232323232", "     "},
  };
  for (const Case& c : cases) {
    NormalizedNumber number = NormalizePhoneNumber(c.text);
    EXPECT_EQ(number.digits, c.digits) << c.text;
    EXPECT_EQ(number.bytes, c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace phonedb
