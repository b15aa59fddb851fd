#include "entry/word_match.h"

#include <algorithm>
#include <string_view>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "platform/cp437.h"
#include "platform/form_text.h"

namespace phonedb {

namespace {

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text in upper case with its accented letters as their base letters (é and É as E, ß as
// SS), so a word matches whatever case and accents it is typed with.
std::string FoldedText(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    std::string_view base = byte >= 128 ? TransliterationOf(Cp437ToUnicode(byte)) : "";
    if (base.empty()) {
      folded.push_back(UpperAscii(c));
    } else {
      for (char b : base) folded.push_back(UpperAscii(b));
    }
  }
  return folded;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool InTexts(const std::vector<std::string>& folded, const std::string& word) {
  return std::any_of(folded.begin(), folded.end(),
                     [&](const std::string& text) { return text.find(word) != std::string::npos; });
}

bool InNumbers(const std::vector<std::string>& numbers, const std::string& word) {
  if (std::any_of(word.begin(), word.end(), IsLetter)) return false;
  std::string digits;
  for (char c : word) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  if (digits.empty()) return false;
  return std::any_of(numbers.begin(), numbers.end(), [&](const std::string& number) {
    return number.find(digits) != std::string::npos;
  });
}

}  // namespace

SearchableEntry SearchableOf(const EntryFields& entry) {
  SearchableEntry searchable;
  for (int field = kKeyField; field <= kMiscField; ++field) {
    if (field == kBuildingField || field == kStreetTypeField || field == kApartmentField ||
        field == kOwnKeyField) {
      continue;
    }
    if (field >= kPhoneFields.front() && field <= kPhoneFields.back()) {
      searchable.phoneDigits.push_back(NormalizePhoneNumber(entry[field]).digits);
    } else {
      searchable.texts.push_back(TrimBlanks(entry[field]));
    }
  }
  return searchable;
}

bool HoldsEveryWord(const SearchableEntry& entry, const std::vector<std::string>& words) {
  std::vector<std::string> folded;
  folded.reserve(entry.texts.size());
  for (const std::string& text : entry.texts) folded.push_back(FoldedText(text));
  for (const std::string& word : words) {
    FormText stored = Utf8ToFormText(word, false);
    const bool byText = stored.unheld.empty() && InTexts(folded, FoldedText(stored.bytes));
    if (!byText && !InNumbers(entry.phoneDigits, word)) return false;
  }
  return true;
}

std::vector<std::string> WordsOfValue(std::string_view value) {
  std::vector<std::string> words;
  size_t start = value.find_first_not_of(' ');
  while (start != std::string_view::npos) {
    size_t end = std::min(value.find(' ', start), value.size());
    words.push_back(Cp437ToUtf8(value.substr(start, end - start)));
    start = value.find_first_not_of(' ', end);
  }
  return words;
}

}  // namespace phonedb
