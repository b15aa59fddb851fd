#include "entry/word_match.h"

#include <algorithm>
#include <array>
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

// Each code page 437 byte in upper case with an accented letter as its base letter (é and É
// as E, ß as SS), so a word matches whatever case and accents it is typed with.
const std::array<std::string, 256>& FoldedBytes() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> folded;
    for (int byte = 0; byte < 256; ++byte) {
      std::string_view base =
          byte >= 128 ? TransliterationOf(Cp437ToUnicode(static_cast<unsigned char>(byte))) : "";
      if (base.empty()) {
        folded[static_cast<size_t>(byte)] = std::string(1, UpperAscii(static_cast<char>(byte)));
      } else {
        for (char b : base) folded[static_cast<size_t>(byte)].push_back(UpperAscii(b));
      }
    }
    return folded;
  }();
  return table;
}

void FoldInto(std::string_view text, std::string& folded) {
  const std::array<std::string, 256>& table = FoldedBytes();
  folded.clear();
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 128) {
      folded.push_back(UpperAscii(c));
    } else {
      folded += table[byte];
    }
  }
}

std::string FoldedText(std::string_view text) {
  std::string folded;
  FoldInto(text, folded);
  return folded;
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The digits a word stands for among the telephone numbers: a word with digits and no
// letters gives its digits; any other word none.
std::string NumberDigits(const std::string& word) {
  if (std::any_of(word.begin(), word.end(), IsLetter)) return "";
  std::string digits;
  for (char c : word) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return digits;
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
  return WordMatcher(words).HoldsEveryWord(entry);
}

WordMatcher::WordMatcher(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    FormText stored = Utf8ToFormText(word, false);
    Word prepared;
    prepared.byText = stored.unheld.empty();
    if (prepared.byText) prepared.folded = FoldedText(stored.bytes);
    prepared.digits = NumberDigits(word);
    words_.push_back(std::move(prepared));
  }
}

bool WordMatcher::HoldsEveryWord(const SearchableEntry& entry) {
  std::vector<std::string_view> texts(entry.texts.begin(), entry.texts.end());
  std::vector<std::string_view> numbers(entry.phoneDigits.begin(), entry.phoneDigits.end());
  return HoldsEveryWord(texts, numbers);
}

bool WordMatcher::HoldsEveryWord(const std::vector<std::string_view>& texts,
                                 const std::vector<std::string_view>& phoneDigits) {
  if (folded_.size() < texts.size()) folded_.resize(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) FoldInto(texts[i], folded_[i]);
  auto inTexts = [&](const std::string& word) {
    for (size_t i = 0; i < texts.size(); ++i) {
      if (folded_[i].find(word) != std::string::npos) return true;
    }
    return false;
  };
  auto inNumbers = [&](const std::string& digits) {
    return !digits.empty() &&
           std::any_of(phoneDigits.begin(), phoneDigits.end(), [&](std::string_view number) {
             return number.find(digits) != std::string_view::npos;
           });
  };
  for (const Word& word : words_) {
    if (!(word.byText && inTexts(word.folded)) && !inNumbers(word.digits)) return false;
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
