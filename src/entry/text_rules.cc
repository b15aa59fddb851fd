#include "entry/text_rules.h"

namespace phonedb {

std::string TrimBlanks(std::string_view text) {
  return std::string(BlankTrimmed(text));
}

std::string_view BlankTrimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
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
