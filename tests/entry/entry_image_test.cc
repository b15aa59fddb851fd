#include "entry/entry_image.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "entry/record_test_support.h"
#include "entry/text_rules.h"

namespace phonedb {
namespace {

using namespace std::string_literals;
using testing::Bytes;

class EntryImageTest : public ::testing::Test {
 protected:
  std::string Blank(int field) const { return std::string(fields[field].width, ' '); }
  std::string Fit(int field, const std::string& text) const {
    return FitToWidth(text, fields[field].width);
  }

  FieldTable fields = testing::ShippedFields();
  EntryFields entry = BlankEntry(fields);
};

TEST_F(EntryImageTest, KeyUpperCasesLettersOnly) {
  EXPECT_EQ(EntryKey("smith j.  "), "SMITH J.  ");
  EXPECT_EQ(EntryKey("a{z}\xe4Zq-9 "), "A{Z}\xe4ZQ-9 ");
  EXPECT_EQ(EntryKey("          "), "          ");
  EXPECT_EQ(NullKey(), std::string(10, '\0'));
  EXPECT_LT(NullKey(), EntryKey("          "));
  EXPECT_LT(NullKey(), EntryKey("!         "));
}

TEST_F(EntryImageTest, TextAreaJoinsTrimmedValuesWithTerminators) {
  struct Case {
    std::vector<std::string> names;  // fields 1 to 4
    std::string area;                // empty: too long
  };
  const std::string twenty(20, 'a');
  const std::vector<Case> cases = {
      {{"", "", "J", ""}, "\0\0J\0\0"s + std::string(39, ' ')},
      {{"", "", "", ""}, "\0\0\0\0"s + std::string(40, ' ')},
      {{"  Lee ", "Ann", " ", "Bo"}, "Lee\0Ann\0\0Bo\0"s + std::string(32, ' ')},
      {{twenty, twenty, "", ""}, twenty + '\0' + twenty + "\0\0\0"s},  // 40 + 4 = 44
      {{twenty, twenty + "b", "", ""}, ""},
      {{twenty, "", "", twenty + "b"}, ""},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) entry[1 + i] = Fit(1 + i, c.names[i]);
    std::optional<std::string> area = PackTextArea(entry, 1, 4, kNamesAreaLength);
    if (c.area.empty()) {
      EXPECT_FALSE(area.has_value()) << c.names[0] << "/" << c.names[1];
    } else {
      ASSERT_TRUE(area.has_value()) << c.names[0] << "/" << c.names[1];
      EXPECT_EQ(*area, c.area);
      SplitTextArea(entry, fields, *area, 1, 4);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(entry[1 + i], Fit(1 + i, TrimBlanks(c.names[i])));
    }
  }
}

// AppendTextArea puts behind what the image holds the area PackTextArea makes, and leaves an
// image as it was when the values do not fit.
TEST_F(EntryImageTest, TextAreaAppendedToAnImage) {
  const std::string twenty(20, 'a');
  const std::vector<std::vector<std::string>> cases = {{"Lee", "Ann", "", "Bo"},
                                                       {"", "", "", ""},
                                                       {twenty, twenty, "", ""},
                                                       {twenty, twenty, "b", ""}};
  for (const std::vector<std::string>& names : cases) {
    for (int i = 0; i < 4; ++i) entry[1 + i] = Fit(1 + i, names[i]);
    const std::string before = "\x01image so far";
    std::string image = before;
    const bool appended = AppendTextArea(entry, 1, 4, kNamesAreaLength, image);
    std::optional<std::string> area = PackTextArea(entry, 1, 4, kNamesAreaLength);
    EXPECT_EQ(appended, area.has_value()) << names[0] << "/" << names[2];
    EXPECT_EQ(image, before + area.value_or("")) << names[0] << "/" << names[2];
  }
}

TEST_F(EntryImageTest, SplitOfAnAreaTheWriteNeverMakes) {
  struct Case {
    std::string area;
    std::vector<std::string> names;  // fields 1 to 4 afterwards
  };
  const std::vector<Case> cases = {
      {"Lee\0Ann"s + std::string(37, ' '), {"Lee", "", "", ""}},  // terminators missing
      {std::string(44, 'x'), {"", "", "", ""}},                   // no terminator at all
      {std::string(30, 'y') + "\0Ann\0\0\0junk\0"s, {std::string(26, 'y'), "Ann", "", ""}},
  };
  for (const Case& c : cases) {
    entry[1] = Fit(1, "old");
    SplitTextArea(entry, fields, c.area, 1, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(entry[1 + i], Fit(1 + i, c.names[i])) << i;
  }
}

TEST_F(EntryImageTest, DigitAreasKeepDigitsRightAligned) {
  struct Case {
    int field;
    int length;
    std::string value;
    std::string area;
    std::string shown;  // the field after packing and after unpacking
  };
  const std::vector<Case> cases = {
      {kBuildingField, 4, "12A", Bytes({0, 0, 0, 12}), "12"},
      {kBuildingField, 4, "0012", Bytes({0, 0, 0, 12}), "12"},
      {kBuildingField, 4, "007", Bytes({0, 0, 0, 7}), "7"},
      {kBuildingField, 4, "1234567", Bytes({1, 23, 45, 67}), "1234567"},
      {kBuildingField, 4, "000", Bytes({0, 0, 0, 0}), ""},
      {kBuildingField, 4, "none", Bytes({0, 0, 0, 0}), ""},
      {kApartmentField, 3, "#123", Bytes({0, 1, 23}), "123"},
      {kApartmentField, 3, "10", Bytes({0, 0, 10}), "10"},
  };
  for (const Case& c : cases) {
    entry[c.field] = Fit(c.field, c.value);
    EXPECT_EQ(PackDigitArea(entry, fields, c.field, c.length), c.area) << c.value;
    EXPECT_EQ(entry[c.field], Fit(c.field, c.shown)) << c.value;
    entry[c.field] = Blank(c.field);
    UnpackDigitArea(entry, fields, c.area, c.field);
    EXPECT_EQ(entry[c.field], Fit(c.field, c.shown)) << c.value;
  }
}

TEST_F(EntryImageTest, DigitAreaThatCannotBeWrittenReadsBlank) {
  for (const std::string& area : {Bytes({0, 0, 1, 150}), Bytes({99, 99, 99, 99})}) {
    entry[kBuildingField] = Fit(kBuildingField, "12");
    UnpackDigitArea(entry, fields, area, kBuildingField);
    EXPECT_EQ(entry[kBuildingField], Blank(kBuildingField));
  }
}

TEST_F(EntryImageTest, StreetTypeMatchesTheBeginningOfTheValue) {
  struct Case {
    std::string value;
    int code;
  };
  const std::vector<Case> cases = {
      {"Street", 0}, {"ST.", 0},      {"Avenue", 1}, {"rd", 2}, {"Lane", 3},
      {"Bay", 4},    {"Crescent", 5}, {"Circle", 6}, {"PL", 7}, {"Terrace", 8},
      {"Dr.", 9},    {"Road", 10},    {" ST", 10},   {"", 10},  {"Ter", 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackStreetType(Fit(kStreetTypeField, c.value)), c.code) << c.value;
  }
  EXPECT_EQ(UnpackStreetType(4), "Blvd." + std::string(15, ' '));
  EXPECT_EQ(UnpackStreetType(9), "Drive" + std::string(15, ' '));
  for (int code : {10, 11, 255, -1}) EXPECT_EQ(UnpackStreetType(code), std::string(20, ' '));
}

TEST_F(EntryImageTest, PhonePacksTenDigitsAndShowsThemWithDashes) {
  struct Case {
    std::string value;
    std::string bytes;
    std::string shown;  // display form after FormatPhone and after UnpackPhone
  };
  const std::vector<Case> cases = {
      {"(416) 555-1234", Bytes({41, 65, 55, 12, 34}), "416-555-1234"},
      {"416555123", Bytes({4, 16, 55, 51, 23}), "041-655-5123"},
      {"0000000000", Bytes({0, 0, 0, 0, 0}), "000-000-0000"},
      {"call me", "     ", ""},
      {"", "     ", ""},
  };
  for (int field : kPhoneFields) {
    for (const Case& c : cases) {
      entry[field] = Fit(field, c.value);
      std::optional<PackedPhone> packed = PackPhone(entry, fields, field);
      ASSERT_TRUE(packed.has_value()) << c.value;
      EXPECT_EQ(packed->bytes, c.bytes);
      std::string digits = NormalizePhoneNumber(c.value).digits;
      EXPECT_EQ(packed->number, digits.empty() ? std::string(10, ' ') : digits);
      EXPECT_EQ(entry[field], Fit(field, packed->number));
      FormatPhone(entry, fields, field);
      EXPECT_EQ(entry[field], Fit(field, c.shown));
      entry[field] = Fit(field, "junk");
      UnpackPhone(entry, fields, packed->bytes, field);
      EXPECT_EQ(entry[field], Fit(field, c.shown));
    }
  }
}

TEST_F(EntryImageTest, PhoneOfAnotherLengthIsRefusedAndLeftAlone) {
  for (std::string value : {"5551234", "55512345", "14165551234", "416 555 1234 x2"}) {
    entry[kPhoneFields[3]] = Fit(kPhoneFields[3], value);
    EXPECT_FALSE(PackPhone(entry, fields, kPhoneFields[3]).has_value()) << value;
    EXPECT_EQ(entry[kPhoneFields[3]], Fit(kPhoneFields[3], value));
  }
}

TEST_F(EntryImageTest, PhoneAreasThatHoldNoNumber) {
  // Five digit pairs 32 pack to five blanks, the mark of no number.
  entry[kPhoneFields[0]] = Fit(kPhoneFields[0], "323-232-3232");
  std::optional<PackedPhone> packed = PackPhone(entry, fields, kPhoneFields[0]);
  ASSERT_TRUE(packed.has_value());
  EXPECT_EQ(packed->bytes, "     ");
  EXPECT_EQ(packed->number, "3232323232");
  for (const std::string& area :
       {"     "s, Bytes({41, 65, 55, 12, 150}), Bytes({200, 0, 0, 0, 0})}) {
    EXPECT_EQ(PhoneAreaNumber(area), "");
    entry[kPhoneFields[1]] = Fit(kPhoneFields[1], "416-555-1234");
    UnpackPhone(entry, fields, area, kPhoneFields[1]);
    EXPECT_EQ(entry[kPhoneFields[1]], Blank(kPhoneFields[1]));
  }
  EXPECT_EQ(PhoneAreaNumber(Bytes({41, 65, 55, 12, 34})), "4165551234");
}

// An image whose areas are all empty, with the given date bytes.
std::string ImageWithDate(const std::string& date) {
  std::string image = "\0\0\0\0"s + std::string(40, ' ') + Bytes({0, 0, 0, 0}) +
                      std::string(30, ' ') + Bytes({10, 0, 0, 0}) + std::string(6, '\0') +
                      std::string(110, ' ') + std::string(20, ' ') + std::string(10, '\0') +
                      std::string(150, ' ') + date;
  return image;
}

TEST_F(EntryImageTest, DateBytesReadBackAsNamesAndNumbers) {
  struct Case {
    std::string date;
    std::string weekday, month, day, year;
  };
  const std::vector<Case> cases = {
      {Bytes({1, 3, 5, 20, 5}), "Sunday", "March", "5", "2005"},
      {Bytes({4, 12, 15, 19, 95}), "Wednesday", "December", "15", "1995"},
      {Bytes({7, 9, 31, 20, 0}), "Saturday", "September", "31", "2000"},
      {Bytes({0, 0, 0, 0, 0}), "", "", "0", "000"},
      // Bytes the stamp never writes.
      {Bytes({9, 13, 150, 150, 5}), "", "", "", ""},
      {Bytes({8, 255, 99, 20, 150}), "", "", "99", ""},
  };
  for (const Case& c : cases) {
    std::string image = ImageWithDate(c.date);
    ASSERT_EQ(image.size(), static_cast<size_t>(kEntryImageLength));
    UnpackEntry(entry, fields, image);
    EXPECT_EQ(entry[kWeekdayField], Fit(kWeekdayField, c.weekday));
    EXPECT_EQ(entry[kMonthField], Fit(kMonthField, c.month));
    EXPECT_EQ(entry[kDayField], Fit(kDayField, c.day));
    EXPECT_EQ(entry[kYearField], Fit(kYearField, c.year));
  }
}

TEST_F(EntryImageTest, UnpackLeavesTheKeyFieldsAndReadsEveryArea) {
  entry[kKeyField] = Fit(kKeyField, "typed");
  entry[kOwnKeyField] = Fit(kOwnKeyField, "OWN");
  std::string image = "Lee\0Ann\0\0\0"s + std::string(34, ' ') + Bytes({0, 0, 1, 2}) + "Main" +
                      std::string(26, ' ') + Bytes({1, 0, 0, 7}) + "Paris\0\0\0\0\0FR-1\0"s +
                      std::string(101, ' ') + Bytes({41, 65, 55, 12, 34}) + std::string(10, ' ') +
                      Bytes({0, 1, 2, 3, 4}) + "K1"s + std::string(9, '\0') + "misc\0"s +
                      std::string(144, ' ') + Bytes({2, 1, 9, 19, 99});
  ASSERT_EQ(image.size(), static_cast<size_t>(kEntryImageLength));
  UnpackEntry(entry, fields, image + std::string(10, '\0'));
  const std::vector<std::pair<int, std::string>> expected = {{0, "typed"},
                                                             {1, "Lee"},
                                                             {2, "Ann"},
                                                             {3, ""},
                                                             {4, ""},
                                                             {5, "102"},
                                                             {6, "Main"},
                                                             {7, "Ave."},
                                                             {8, "7"},
                                                             {9, "Paris"},
                                                             {13, ""},
                                                             {14, "FR-1"},
                                                             {15, "416-555-1234"},
                                                             {16, ""},
                                                             {17, ""},
                                                             {18, "000-102-0304"},
                                                             {19, "OWN"},
                                                             {20, "K1"},
                                                             {21, ""},
                                                             {29, "misc"},
                                                             {30, "Monday"},
                                                             {31, "January"},
                                                             {32, "9"},
                                                             {33, "1999"}};
  for (const auto& [field, value] : expected) EXPECT_EQ(entry[field], Fit(field, value)) << field;
}

// Packs a whole entry the way the write does, once the entry is known to fit.
std::string PackEntry(EntryFields& entry, const FieldTable& fields, const std::string& date) {
  std::string image = *PackTextArea(entry, 1, 4, kNamesAreaLength);
  image += PackDigitArea(entry, fields, kBuildingField, kBuildingAreaLength);
  image += FitToWidth(TrimBlanks(entry[kStreetNameField]), kStreetNameLength);
  image.push_back(static_cast<char>(PackStreetType(entry[kStreetTypeField])));
  image += PackDigitArea(entry, fields, kApartmentField, kApartmentAreaLength);
  image += *PackTextArea(entry, kCityField, kPostalCodeField, kPlaceAreaLength);
  for (int field : kPhoneFields) image += PackPhone(entry, fields, field)->bytes;
  for (int field : kPhoneFields) FormatPhone(entry, fields, field);
  image += *PackTextArea(entry, kFirstAssociatedKeyField, kMiscField, kReferencesAreaLength);
  return image + date;
}

class RandomEntries {
 public:
  explicit RandomEntries(unsigned seed) : random_(seed) {}

  int Number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // Printable characters, blanks included, never longer than `width`.
  std::string Text(int width) {
    std::string text(static_cast<size_t>(Number(0, width)), ' ');
    for (char& c : text) c = static_cast<char>(Number(0, 3) == 0 ? ' ' : Number(33, 126));
    return text;
  }

  std::string Digits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits.push_back(static_cast<char>('0' + Number(0, 9)));
    return digits;
  }

  std::string Phone() {
    switch (Number(0, 3)) {
      case 0:
        return "";
      case 1:
        return Digits(9);
      default: {
        std::string d = Digits(10);
        return "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6);
      }
    }
  }

 private:
  std::mt19937 random_;
};

// The digits of a value without leading zeros.
std::string SignificantDigits(const std::string& value) {
  std::string digits = NormalizePhoneNumber(value).digits;
  size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "" : digits.substr(first);
}

TEST_F(EntryImageTest, PackThenUnpackGivesTheNormalisedValuesBack) {
  RandomEntries random(20240511);
  const std::vector<std::string> streetTypes = {"St", "avenue", "Road", "", "Blvd", "x", "TERR"};
  for (int round = 0; round < 300; ++round) {
    EntryFields typed = BlankEntry(fields);
    auto fill = [&](int first, int last, int length) {
      do {
        for (int f = first; f <= last; ++f) typed[f] = Fit(f, random.Text(fields[f].width / 2));
      } while (!PackTextArea(typed, first, last, length));
    };
    fill(1, 4, kNamesAreaLength);
    fill(kCityField, kPostalCodeField, kPlaceAreaLength);
    fill(kFirstAssociatedKeyField, kMiscField, kReferencesAreaLength);
    typed[kBuildingField] = Fit(kBuildingField, random.Digits(random.Number(0, 6)) + "b");
    typed[kStreetNameField] = Fit(kStreetNameField, random.Text(30));
    typed[kStreetTypeField] = Fit(kStreetTypeField, streetTypes[random.Number(0, 6)]);
    typed[kApartmentField] = Fit(kApartmentField, random.Digits(random.Number(0, 5)));
    for (int field : kPhoneFields) typed[field] = Fit(field, random.Phone());
    std::string date = Bytes({random.Number(1, 7), random.Number(1, 12), random.Number(1, 31),
                              random.Number(19, 20), random.Number(0, 99)});

    EntryFields packed = typed;
    std::string image = PackEntry(packed, fields, date);
    ASSERT_EQ(image.size(), static_cast<size_t>(kEntryImageLength));
    UnpackEntry(entry, fields, image);

    for (int f : {1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 6}) {
      EXPECT_EQ(entry[f], Fit(f, TrimBlanks(typed[f]))) << "field " << f;
    }
    EXPECT_EQ(entry[kBuildingField], Fit(kBuildingField, SignificantDigits(typed[kBuildingField])));
    EXPECT_EQ(entry[kApartmentField],
              Fit(kApartmentField, SignificantDigits(typed[kApartmentField])));
    EXPECT_EQ(entry[kStreetTypeField], UnpackStreetType(PackStreetType(typed[kStreetTypeField])));
    for (int f : kPhoneFields) {
      std::string digits = NormalizePhoneNumber(typed[f]).digits;
      std::string shown =
          digits.empty() ? ""
                         : digits.substr(0, 3) + "-" + digits.substr(3, 3) + "-" + digits.substr(6);
      EXPECT_EQ(entry[f], Fit(f, shown)) << "field " << f;
    }
    // The packing leaves the digit and telephone fields as they read back.
    for (int f : {kBuildingField, kApartmentField, 15, 16, 17, 18}) {
      EXPECT_EQ(entry[f], packed[f]) << "field " << f;
    }
    EXPECT_EQ(entry[kWeekdayField], Fit(kWeekdayField, std::string(DayNames[date[0] & 0xff])));
    EXPECT_EQ(entry[kMonthField], Fit(kMonthField, std::string(MonthNames[date[1] & 0xff])));
  }
}

}  // namespace
}  // namespace phonedb
