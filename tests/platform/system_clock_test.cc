#include "platform/system_clock.h"

#include <gtest/gtest.h>

namespace phonedb {
namespace {

std::tm Time(int year, int month, int day) {
  std::tm time{};
  time.tm_year = year - 1900;
  time.tm_mon = month - 1;
  time.tm_mday = day;
  return time;
}

TEST(SystemClockTest, DatesAreZeroPadded) {
  struct Case {
    int year, month, day;
    const char *mm, *dd, *yyyy;
  };
  const Case cases[] = {{1995, 3, 5, "03", "05", "1995"},
                        {2024, 12, 31, "12", "31", "2024"},
                        {987, 1, 1, "01", "01", "0987"}};
  for (const Case& c : cases) {
    SystemDate date = DateOf(Time(c.year, c.month, c.day));
    EXPECT_EQ(date.month, c.mm);
    EXPECT_EQ(date.day, c.dd);
    EXPECT_EQ(date.year, c.yyyy);
  }
}

TEST(SystemClockTest, TodayIsTheLocalDate) {
  auto local = [] {
    std::time_t now = std::time(nullptr);
    std::tm time{};
    localtime_r(&now, &time);
    return DateOf(time);
  };
  SystemDate before = local();
  SystemDate today = SystemClock().Today();
  SystemDate after = local();
  // Around midnight the date may move on between the three readings.
  bool matches =
      (today.day == before.day && today.month == before.month && today.year == before.year) ||
      (today.day == after.day && today.month == after.month && today.year == after.year);
  EXPECT_TRUE(matches) << today.month << "/" << today.day << "/" << today.year;
}

}  // namespace
}  // namespace phonedb
