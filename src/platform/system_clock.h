// The date of the machine the program runs on.
#pragma once

#include <ctime>

#include "platform/clock.h"

namespace phonedb {

class SystemClock : public Clock {
 public:
  // Today in local time. The date is worked out once a second: an import asks for it once an
  // entry.
  SystemDate Today() override;

 private:
  std::time_t dateTime_ = -1;  // the time `date_` is the date of; -1 for none yet
  SystemDate date_;
};

// The date of a broken-down time as two-digit month and day and four-digit year.
SystemDate DateOf(const std::tm& time);

}  // namespace phonedb
