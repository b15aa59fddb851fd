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

// Runs of blanks of every length around the eight a time the trimming skips, and a view into a
// longer text, whose neighbouring bytes must not be read as its own.
TEST(BlankTrimmedTest, TrimsRunsOfAnyLengthWithinTheView) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  std::vector<Case> cases;
  for (size_t before : {0, 1, 7, 8, 9, 16, 17}) {
    for (size_t after : {0, 3, 8, 15, 24}) {
      for (const std::string& inner : {"a"s, "a  b"s, "x       y"s, " \0 "s}) {
        const std::string core = inner == " \0 "s ? "\0"s : inner;
        cases.push_back({std::string(before, ' ') + inner + std::string(after, ' '), core});
      }
      cases.push_back({std::string(before + after, ' '), ""});
    }
  }
  for (const Case& c : cases) {
    EXPECT_EQ(BlankTrimmed(c.text), c.trimmed) << '"' << c.text << '"';
    EXPECT_EQ(TrimBlanks(c.text), c.trimmed) << '"' << c.text << '"';
  }
  const std::string around = "abcdefgh" + std::string(20, ' ') + "ijklmnop";
  EXPECT_EQ(BlankTrimmed(std::string_view(around).substr(8, 20)), "");
  EXPECT_EQ(BlankTrimmed(std::string_view(around).substr(4, 20)), "efgh");
  EXPECT_EQ(BlankTrimmed(std::string_view(around).substr(12, 20)), "ijkl");
}

// FitInto fits as FitToWidth does, keeps the room the value has, and takes a view of the value
// itself.
TEST(FitIntoTest, FitsInPlace) {
  struct Case {
    std::string text;
    int width;
    std::string fitted;
  };
  const std::vector<Case> cases = {
      {"Ann", 6, "Ann   "},
      {"Annabel Lee", 7, "Annabel"},
      {"", 3, "   "},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    std::string value(40, 'x');
    const size_t room = value.capacity();
    FitInto(value, c.text, c.width);
    EXPECT_EQ(value, c.fitted);
    EXPECT_EQ(value, FitToWidth(c.text, c.width));
    EXPECT_EQ(value.capacity(), room);
  }
  std::string value = "Smith, Anna Maria";
  FitInto(value, std::string_view(value).substr(7), 12);
  EXPECT_EQ(value, "Anna Maria  ");
  FitInto(value, value, 4);
  EXPECT_EQ(value, "Anna");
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
