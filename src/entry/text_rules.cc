#include "entry/text_rules.h"

#include <cstdint>
#include <cstring>

namespace phonedb {

std::string TrimBlanks(std::string_view text) {
  return std::string(BlankTrimmed(text));
}

std::string_view BlankTrimmed(std::string_view text) {
  // Values are filled with blanks to their field's width: the blanks are skipped eight at a
  // time.
  constexpr uint64_t kEightBlanks = 0x2020202020202020;
  auto eightBlanks = [&text](size_t at) {
    uint64_t bytes;
    std::memcpy(&bytes, text.data() + at, sizeof bytes);
    return bytes == kEightBlanks;
  };
  size_t first = 0;
  size_t end = text.size();
  while (end - first >= sizeof kEightBlanks && eightBlanks(first)) first += sizeof kEightBlanks;
  while (first < end && text[first] == ' ') ++first;
  while (end - first >= sizeof kEightBlanks && eightBlanks(end - sizeof kEightBlanks))
    end -= sizeof kEightBlanks;
  while (end > first && text[end - 1] == ' ') --end;
  return text.substr(first, end - first);
}

char UpperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCase(c);
  return upper;
}

NormalizedNumber NormalizePhoneNumber(std::string_view text) {
  NormalizedNumber result;
  for (char c : text) {
    if (c >= '0' && c <= '9') result.digits.push_back(c);
  }
  if (result.digits.size() % 2 == 1) result.digits.insert(result.digits.begin(), '0');
  for (size_t i = 0; i < result.digits.size(); i += 2) {
    int value = (result.digits[i] - '0') * 10 + (result.digits[i + 1] - '0');
    result.bytes.push_back(static_cast<char>(value));
  }
  return result;
}

std::string FitToWidth(std::string_view text, int width) {
  std::string fitted;
  FitInto(fitted, text, width);
  return fitted;
}

void FitInto(std::string& value, std::string_view text, int width) {
  value.assign(text.substr(0, static_cast<size_t>(width)));
  value.resize(static_cast<size_t>(width), ' ');
}

}  // namespace phonedb
