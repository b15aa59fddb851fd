#include "tool/formats/number_text.h"

#include "entry/text_rules.h"

namespace phonedb {

namespace {

constexpr size_t kNumberDigits = 10;

bool IsSeparator(char c) {
  return c == ' ' || c == '-' || c == '.' || c == '/' || c == '(' || c == ')';
}

// NumberAsWritten as a view into `text`.
std::string_view WrittenNumber(std::string_view text) {
  std::string_view number = BlankTrimmed(text);
  constexpr std::string_view kScheme = "TEL:";
  auto isScheme = [&number, kScheme] {
    for (size_t i = 0; i < kScheme.size(); ++i) {
      if (UpperCase(number[i]) != kScheme[i]) return false;
    }
    return true;
  };
  if (number.size() >= kScheme.size() && isScheme()) {
    number = BlankTrimmed(number.substr(kScheme.size()));
  }
  return number;
}

}  // namespace

std::string NumberAsWritten(std::string_view text) {
  return std::string(WrittenNumber(text));
}

std::optional<std::string> NorthAmericanDigits(std::string_view text, bool anyAreaCode) {
  std::string_view number = WrittenNumber(text);
  bool countryCode = false;
  if (!number.empty() && number[0] == '+') {
    countryCode = true;
    number.remove_prefix(1);
  }
  std::string digits;
  for (char c : number) {
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (!IsSeparator(c)) {
      return std::nullopt;
    }
  }
  if (countryCode || digits.size() == kNumberDigits + 1) {
    if (digits.size() != kNumberDigits + 1 || digits[0] != '1') return std::nullopt;
    digits.erase(0, 1);
  }
  // A North American area code never starts with 0 or 1: ten such digits are another
  // country's number written without its country code (0612 345 678).
  if (digits.size() != kNumberDigits) return std::nullopt;
  if (!anyAreaCode && (digits[0] == '0' || digits[0] == '1')) return std::nullopt;
  return digits;
}

std::string NumberLabel(std::string_view text) {
  std::string word;
  for (char c : text) {
    if (c == '\'') continue;
    char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      word.push_back(lower);
    } else if (!word.empty() && word.back() != '-') {
      word.push_back('-');
    }
  }
  while (!word.empty() && word.back() == '-') word.pop_back();
  return word.empty() ? "tel" : word;
}

NumberKind KindOfLabel(const std::string& label) {
  auto has = [&label](const char* word) { return label.find(word) != std::string::npos; };
  if (has("fax")) return NumberKind::kFax;
  if (has("mobile") || has("cell") || has("iphone")) return NumberKind::kCell;
  if (has("work") || has("business")) return NumberKind::kWork;
  if (has("home")) return NumberKind::kHome;
  return NumberKind::kOther;
}

}  // namespace phonedb
