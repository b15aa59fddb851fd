// The system date as the entry date needs it.
#pragma once

#include <string>

namespace phonedb {

struct SystemDate {
  std::string month;  // MM, two digits
  std::string day;    // DD, two digits
  std::string year;   // YYYY, four digits
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's local date.
  virtual SystemDate Today() = 0;
};

}  // namespace phonedb
