#include "tool/jobs/word_match.h"

#include <algorithm>
#include <string_view>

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

}  // namespace phonedb
