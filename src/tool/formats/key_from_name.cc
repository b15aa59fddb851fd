#include "tool/formats/key_from_name.h"

#include "platform/form_text.h"
#include "platform/utf8.h"

namespace phonedb {

namespace {

constexpr size_t kKeyLength = 10;

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsLetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The name's letters and digits in upper case, accented letters by their base letters.
std::string KeyLetters(std::string_view name) {
  std::string letters;
  size_t position = 0;
  while (position < name.size()) {
    if (const char c = name[position]; static_cast<unsigned char>(c) < 128) {  // most names
      if (IsLetterOrDigit(c)) letters.push_back(UpperAscii(c));
      ++position;
      continue;
    }
    Utf8Character decoded = DecodeUtf8(name, position);
    if (decoded.length == 0) {
      ++position;
      continue;
    }
    position += decoded.length;
    std::string_view ascii;
    char single = static_cast<char>(decoded.character);
    if (decoded.character < 128) {
      ascii = std::string_view(&single, 1);
    } else {
      ascii = TransliterationOf(decoded.character);
    }
    for (char c : ascii) {
      if (IsLetterOrDigit(c)) letters.push_back(UpperAscii(c));
    }
  }
  return letters;
}

std::string Padded(std::string text) {
  text.resize(kKeyLength, ' ');
  return text;
}

// The letters a key made from this name starts with.
std::string KeyBase(std::string_view lastName, std::string_view firstName) {
  std::string base = KeyLetters(lastName);
  if (base.empty()) base = KeyLetters(firstName);
  if (base.empty()) base = "ENTRY";
  base.resize(std::min(base.size(), kKeyLength));
  return base;
}

// The key of `base` with `number` (0 or 1: none), the number replacing the end of the name.
std::string NumberedKey(const std::string& base, unsigned long number) {
  if (number < 2) return Padded(base);
  std::string suffix = std::to_string(number);
  return Padded(base.substr(0, std::min(base.size(), kKeyLength - suffix.size())) + suffix);
}

// The first key of `base` from `number` on that is not taken; `number` is left at its number.
std::string FirstFreeKey(const std::string& base, unsigned long& number,
                         const std::function<bool(const std::string&)>& taken) {
  if (number == 1) number = 2;
  std::string key = NumberedKey(base, number);
  while (taken(key)) {
    number = number < 2 ? 2 : number + 1;
    key = NumberedKey(base, number);
  }
  return key;
}

}  // namespace

std::string KeyFromName(std::string_view lastName, std::string_view firstName,
                        const std::function<bool(const std::string&)>& taken) {
  unsigned long number = 0;
  return FirstFreeKey(KeyBase(lastName, firstName), number, taken);
}

std::string NameKeys::Make(std::string_view lastName, std::string_view firstName,
                           const std::function<bool(const std::string&)>& taken) {
  std::string base = KeyBase(lastName, firstName);
  // A name whose own key was free is not remembered: the next card of that name starts from
  // it too, and most names come once.
  auto known = next_.find(base);
  unsigned long number = known == next_.end() ? 0 : known->second;
  std::string key = FirstFreeKey(base, number, taken);
  if (known != next_.end()) {
    known->second = number;
  } else if (number != 0) {
    next_.emplace(std::move(base), number);
  }
  return key;
}

}  // namespace phonedb
