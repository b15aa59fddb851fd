/*
 * Turns the machine's local time into a date of zero-padded texts, keeping the last result for
 * calls within the same second.
 */
#include "platform/system_clock.h"

#include <cstdio>

namespace phonedb {

namespace {
std::string Digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}
}  // namespace

SystemDate DateOf(const std::tm& time) {
  return {Digits(time.tm_mon + 1, 2), Digits(time.tm_mday, 2), Digits(time.tm_year + 1900, 4)};
}

SystemDate SystemClock::Today() {
  std::time_t now = std::time(nullptr);
  // A failed time() also gives -1, which must not match the initial value.
  if (now != dateTime_ || now == -1) {
    std::tm local{};
    localtime_r(&now, &local);
    date_ = DateOf(local);
    dateTime_ = now;
  }
  return date_;
}

}  // namespace phonedb
