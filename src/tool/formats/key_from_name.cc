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

}  // namespace

std::string KeyFromName(std::string_view lastName, std::string_view firstName,
                        const std::function<bool(const std::string&)>& taken) {
  std::string base = KeyLetters(lastName);
  if (base.empty()) base = KeyLetters(firstName);
  if (base.empty()) base = "ENTRY";
  base.resize(std::min(base.size(), kKeyLength));
  std::string key = Padded(base);
  for (unsigned long number = 2; taken(key); ++number) {
    std::string suffix = std::to_string(number);
    key = Padded(base.substr(0, std::min(base.size(), kKeyLength - suffix.size())) + suffix);
  }
  return key;
}

}  // namespace phonedb
