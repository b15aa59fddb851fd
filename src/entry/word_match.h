// The matching of a search by words (phonedb-tool find, F8 in the form): which entries hold
// every word the user gave.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "entry/configuration.h"

namespace phonedb {

// The values of one entry that a search by words looks in.
struct SearchableEntry {
  // Stored bytes (code page 437): names, street, places, remark, key and associated keys.
  std::vector<std::string> texts;
  // Each telephone number's digits (empty for none).
  std::vector<std::string> phoneDigits;
};

// The values of `entry` that are searched (field 0 holding the entry's key): the names, the
// street name, the places, the key, the associated keys and the remark as texts without
// their blanks at either end, the telephone numbers and the fax as their digits. The
// building and apartment numbers, the street type, this record's key and the date are not
// searched.
SearchableEntry SearchableOf(const EntryFields& entry);

// Whether `entry` holds every one of `words` (UTF-8, as typed). A word is held when it
// stands inside one of the texts, letters compared without regard to case or accents (é, É
// and e are the same letter, ß is SS); or, for a word with
// digits and no letters ("416", "555-1234", "(416) 555"), when its digits stand inside
// one telephone number's digits. A word with a character the entries cannot hold matches
// through the numbers only. No words: every entry matches.
bool HoldsEveryWord(const SearchableEntry& entry, const std::vector<std::string>& words);

// The words of a value typed into the form (code page 437 bytes, as stored): the runs of
// characters between blanks, each in UTF-8 as HoldsEveryWord takes them.
std::vector<std::string> WordsOfValue(std::string_view value);

// HoldsEveryWord for many entries and the same words: the words are read and folded once,
// and the buffers the entries' texts are folded into are kept from one entry to the next.
class WordMatcher {
 public:
  explicit WordMatcher(const std::vector<std::string>& words);
  bool HoldsEveryWord(const SearchableEntry& entry);
  // The same for an entry given as views of its texts and its numbers' digits.
  bool HoldsEveryWord(const std::vector<std::string_view>& texts,
                      const std::vector<std::string_view>& phoneDigits);

 private:
  struct Word {
    bool byText = false;  // the word can stand in a text: it holds only what entries hold
    std::string folded;
    std::string digits;  // for a word of digits and no letters: its digits; else empty
  };
  std::vector<Word> words_;
  std::vector<std::string> folded_;
};

}  // namespace phonedb
