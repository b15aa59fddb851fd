// The date of the machine the program runs on.
#pragma once

#include <ctime>

#include "platform/clock.h"

namespace phonedb {

class SystemClock : public Clock {
 public:
  // Today in local time.
  SystemDate Today() override;
};

// The date of a broken-down time as two-digit month and day and four-digit year.
SystemDate DateOf(const std::tm& time);

}  // namespace phonedb
