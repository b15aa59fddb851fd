#include "entry/entry_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>
#include <vector>

#include "entry/entry_image.h"
#include "entry/record_test_support.h"
#include "entry/text_rules.h"
#include "support/fakes.h"

namespace phonedb {
namespace {

using testing::Bytes;

TEST(NumberOfTextTest, ReadsAPlainDecimalNumberFromTheFront) {
  struct Case {
    std::string text;
    double value;
    std::string decimalForm;
  };
  const std::vector<Case> cases = {
      {"12", 12, "12"},
      {" \t\n 7x", 7, "7"},
      {"+5", 5, "5"},
      {"-5", -5, "5"},
      {"5.5", 5.5, "5.5"},
      {"05", 5, "5"},
      {"5.", 5, "5"},
      {".5", 0.5, ".5"},
      {"0.50", 0.5, ".5"},
      {"0.0", 0, "0"},
      {"1.2.3", 1.2, "1.2"},
      {"abc", 0, "0"},
      {"", 0, "0"},
      {"--5", 0, "0"},
      {"- 5", 0, "0"},
      // Blanks end the number; no exponents, no prefixes for other bases.
      {"1 5", 1, "1"},
      {"2E3", 2, "2"},
      {"&H10", 0, "0"},
      {"0x10", 0, "0"},
  };
  for (const Case& c : cases) {
    TextNumber number = NumberOfText(c.text);
    EXPECT_DOUBLE_EQ(number.value, c.value) << '"' << c.text << '"';
    EXPECT_EQ(number.decimalForm, c.decimalForm) << '"' << c.text << '"';
  }
}

TEST(RoundHalfEvenTest, RoundsHalvesToTheEvenNeighbour) {
  const std::vector<std::pair<double, int>> cases = {
      {5.5, 6}, {6.5, 6}, {0.5, 0},   {1.5, 2}, {-0.5, 0},       {-1.5, -2},
      {2.4, 2}, {2.6, 3}, {-2.6, -3}, {7, 7},   {1e20, INT_MAX}, {-1e20, INT_MIN},
  };
  for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

TEST(ZellerWeekdayTest, KeepsTheRemainderNonNegative) {
  EXPECT_EQ(ZellerWeekday(3, 1, 1, 20), 4);    // 1 March 2001: s = -31, Thursday
  EXPECT_EQ(ZellerWeekday(3, 1, 0, 20), 3);    // 1 March 2000: s = -32, Wednesday
  EXPECT_EQ(ZellerWeekday(2, 29, 96, 19), 4);  // Thursday
  EXPECT_EQ(ZellerWeekday(1, 1, 0, 20), 6);    // Saturday
}

class StampEntryDateTest : public ::testing::Test {
 protected:
  struct Stamp {
    std::string weekday, month, day, year, bytes;
  };

  Stamp StampWith(const std::string& month, const std::string& day, const std::string& year) {
    entry[kMonthField] = FitToWidth(month, fields[kMonthField].width);
    entry[kDayField] = FitToWidth(day, fields[kDayField].width);
    entry[kYearField] = FitToWidth(year, fields[kYearField].width);
    std::string bytes = StampEntryDate(entry, fields, clock);
    return {entry[kWeekdayField], entry[kMonthField], entry[kDayField], entry[kYearField], bytes};
  }

  FieldTable fields = testing::ShippedFields();
  EntryFields entry = BlankEntry(fields);
  testing::FixedClock clock{"03", "15", "1995"};
};

TEST_F(StampEntryDateTest, TakesTheLaterOfFormDateAndToday) {
  struct Case {
    std::string month, day, year;  // typed into the form; today is 15 March 1995
    Stamp stamp;
  };
  const std::vector<Case> cases = {
      {"", "", "", {"Wednesday", "March    ", "15", "1995", Bytes({4, 3, 15, 19, 95})}},
      {"Dec", "24", "1995", {"Sunday   ", "December ", "24", "1995", Bytes({1, 12, 24, 19, 95})}},
      // Earlier, and equal, complete dates give way to today.
      {"3", "14", "1995", {"Wednesday", "March    ", "15", "1995", Bytes({4, 3, 15, 19, 95})}},
      {"March", "15", "1995", {"Wednesday", "March    ", "15", "1995", Bytes({4, 3, 15, 19, 95})}},
      // A two-digit year is year 95, never later than today.
      {"12", "31", "95", {"Wednesday", "March    ", "15", "1995", Bytes({4, 3, 15, 19, 95})}},
      {"3", "1", "1996", {"Friday   ", "March    ", "1 ", "1996", Bytes({6, 3, 1, 19, 96})}},
      // Month 13 is looked up as a name, matches none and is month 0.
      {"13", "10", "1996", {"Sunday   ", "         ", "10", "1996", Bytes({1, 0, 10, 19, 96})}},
      // No valid day in a later date: day 0.
      {"Dec", "xx", "1995", {"Thursday ", "December ", "0 ", "1995", Bytes({5, 12, 0, 19, 95})}},
      {"ju", "07", "1995", {"Wednesday", "June     ", "7 ", "1995", Bytes({4, 6, 7, 19, 95})}},
      {"ma", "1", "1996", {"Friday   ", "March    ", "1 ", "1996", Bytes({6, 3, 1, 19, 96})}},
      {"SEPT", "30", "2099", {"Wednesday", "September", "30", "2099", Bytes({4, 9, 30, 20, 99})}},
      {"", "1", "2000", {"Saturday ", "January  ", "1 ", "2000", Bytes({7, 1, 1, 20, 0})}},
      {"3", "1", "2001", {"Thursday ", "March    ", "1 ", "2001", Bytes({5, 3, 1, 20, 1})}},
      {"3", "1", "2000", {"Wednesday", "March    ", "1 ", "2000", Bytes({4, 3, 1, 20, 0})}},
      {"2", "29", "1996", {"Thursday ", "February ", "29", "1996", Bytes({5, 2, 29, 19, 96})}},
  };
  for (const Case& c : cases) {
    Stamp stamp = StampWith(c.month, c.day, c.year);
    std::string typed = c.month + "/" + c.day + "/" + c.year;
    EXPECT_EQ(stamp.weekday, c.stamp.weekday) << typed;
    EXPECT_EQ(stamp.month, c.stamp.month) << typed;
    EXPECT_EQ(stamp.day, c.stamp.day) << typed;
    EXPECT_EQ(stamp.year, c.stamp.year) << typed;
    EXPECT_EQ(stamp.bytes, c.stamp.bytes) << typed;
  }
}

TEST_F(StampEntryDateTest, TodaysDayIsShownWithoutItsLeadingZero) {
  clock.Set({"11", "07", "2024"});
  Stamp stamp = StampWith("", "", "");
  EXPECT_EQ(stamp.weekday, "Thursday ");
  EXPECT_EQ(stamp.month, "November ");
  EXPECT_EQ(stamp.day, "7 ");
  EXPECT_EQ(stamp.year, "2024");
  EXPECT_EQ(stamp.bytes, Bytes({5, 11, 7, 20, 24}));
}

TEST_F(StampEntryDateTest, WeekdayAgreesWithTheCalendarFrom1900To2099) {
  using namespace std::chrono;
  clock.Set({"01", "01", "1800"});
  for (sys_days day = sys_days(1900y / January / 1); day <= sys_days(2099y / December / 31);
       day += days(1)) {
    year_month_day date(day);
    int y = static_cast<int>(date.year());
    int m = static_cast<int>(static_cast<unsigned>(date.month()));
    int d = static_cast<int>(static_cast<unsigned>(date.day()));
    Stamp stamp = StampWith(std::to_string(m), std::to_string(d), std::to_string(y));
    unsigned fromSunday = weekday(day).c_encoding();
    ASSERT_EQ(stamp.bytes, Bytes({static_cast<int>(fromSunday) + 1, m, d, y / 100, y % 100}))
        << y << "-" << m << "-" << d;
    ASSERT_EQ(stamp.weekday, DayNames[fromSunday + 1]) << y << "-" << m << "-" << d;
  }
}

}  // namespace
}  // namespace phonedb
