// The line printer. A run of the listing opens it, sends texts and closes it again.
#pragma once

#include <string_view>

namespace phonedb {

class Printer {
 public:
  virtual ~Printer() = default;
  // Prepares a run (unlimited line width). Failing to reach the device is not reported here:
  // the first Send of the run then fails.
  virtual void Open() = 0;
  // Sends text unchanged except that every carriage return goes out as carriage return and
  // line feed. Answers false when the send failed (device missing, not ready, write error);
  // a failed send may have delivered part of the text.
  virtual bool Send(std::string_view text) = 0;
  virtual void Close() = 0;
};

}  // namespace phonedb
