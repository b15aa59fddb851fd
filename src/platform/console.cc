#include "platform/console.h"

namespace phonedb {

std::string ConsoleNumber(long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  return (value < 0 ? "-" : " ") + digits + " ";
}

void Console::WriteNumber(long value) {
  Write(ConsoleNumber(value));
}

void Console::WriteZoned(std::initializer_list<std::string> items) {
  size_t index = 0;
  for (const std::string& item : items) {
    Write(item);
    if (++index < items.size()) NextZone();
  }
  NewLine();
}

}  // namespace phonedb
