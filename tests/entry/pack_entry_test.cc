#include "entry/pack_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "entry/entry_image.h"
#include "entry/record_test_support.h"
#include "entry/text_rules.h"

namespace phonedb {
namespace {

class PackEntryTest : public ::testing::Test {
 protected:
  void Set(int field, const std::string& value) {
    entry[field] = FitToWidth(value, fields[field].width);
  }

  FieldTable fields = testing::ShippedFields();
  EntryFields entry = BlankEntry(fields);
};

TEST_F(PackEntryTest, SoundEntryPacksWithoutAMessage) {
  Set(kKeyField, "SMITH");
  Set(kLastNameField, "Smith");
  Set(kPhoneFields[0], "(416) 555-1234");
  PackedEntry packed;
  EXPECT_TRUE(PackEntry(entry, fields, packed).Passed());
  EXPECT_FALSE(packed.warning.has_value());
  EXPECT_EQ(packed.image.size(), static_cast<size_t>(kEntryImageLength - kDateBytesLength));
  EXPECT_EQ(packed.numbers[0], "4165551234");
  EXPECT_EQ(ImagePhoneNumbers(packed.image)[0], "4165551234");
}

// Each refusal is readable as text, with the redraw the form needs after it.
TEST_F(PackEntryTest, EachRefusalAnswersItsMessage) {
  struct Case {
    std::vector<std::pair<int, std::string>> values;
    std::string text;
    bool redraw;
  };
  // Each area holds its values with a terminator after each (field 13 is the country); these
  // overflow them.
  const std::string longName(20, 'N');
  const std::vector<Case> cases = {
      {{{1, longName}, {2, longName}, {3, longName}, {4, longName}},
       "First 4 items too long",
       false},
      {{{kStreetNameField, std::string(31, 'S')}}, "Street length > 30", true},
      {{{kCityField, std::string(60, 'C')},
        {13, std::string(40, 'K')},
        {kPostalCodeField, std::string(13, 'P')}},
       "City-PostalCode too long",
       true},
      {{{kPhoneFields[1], "555-1234"}}, "PHONE LINE 2 len <> 10", true},
      {{{kMiscField, std::string(141, 'M')},
        {kFirstAssociatedKeyField, std::string(10, 'A')},
        {kFirstAssociatedKeyField + 1, std::string(10, 'B')}},
       "A.KEYs and MISC too long",
       true},
  };
  for (const Case& c : cases) {
    entry = BlankEntry(fields);
    for (const auto& [field, value] : c.values) Set(field, value);
    PackedEntry packed;
    CheckResult<EntryCheck> check = PackEntry(entry, fields, packed);
    ASSERT_FALSE(check.Passed()) << c.text;
    EXPECT_EQ(check.Reason().text, c.text);
    EXPECT_EQ(check.Reason().redraw, c.redraw) << c.text;
  }
}

TEST_F(PackEntryTest, UnknownStreetTypeWarnsAndPacksWithout) {
  Set(kStreetTypeField, "Zigzag");
  PackedEntry packed;
  EXPECT_TRUE(PackEntry(entry, fields, packed).Passed());
  ASSERT_TRUE(packed.warning.has_value());
  EXPECT_EQ(packed.warning->text, "St. 2nd Name not writing");
  EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(packed.image[kStreetTypeOffset])),
            kNoStreetType);
}

}  // namespace
}  // namespace phonedb
