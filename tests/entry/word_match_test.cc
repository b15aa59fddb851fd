#include "entry/word_match.h"

#include <gtest/gtest.h>

namespace phonedb {
namespace {

TEST(WordMatchTest, FindsEntriesHoldingEveryWord) {
  const SearchableEntry entry = {{"Smith", "Anne", "Marie", "", "Rue Saint-Andr\x82",
                                  "Montr\x82"
                                  "al",
                                  "QC", "SMITH     ", "likes tea, M\x81ller's friend",
                                  "Stra\xE1"
                                  "e"},
                                 {"4165551234", "", "5145550000", ""}};
  struct Case {
    std::vector<std::string> words;
    bool holds;
  };
  const Case cases[] = {
      {{"smith"}, true},
      {{"SMITH", "anne"}, true},
      {{"smith", "bob"}, false},
      {{"mit"}, true},
      {{"montr\xC3\xA9"
        "al"},
       true},  // é typed in UTF-8
      {{"MONTR\xC3\x89"
        "AL"},
       true},  // É matches é
      {{"m\xC3\x9C"
        "ller"},
       true},                // Ü matches ü
      {{"montreal"}, true},  // accents aside
      {{"muller"}, true},
      {{"strasse"}, true},  // ß as SS
      {{"stra\xC3\x9F"
        "e"},
       true},
      {{"strase"}, false},
      {{"416"}, true},
      {{"555-1234"}, true},
      {{"(416) 555"}, true},
      {{"5551234"}, true},
      {{"4165550000"}, false},  // digits of two numbers do not join
      {{"514", "tea"}, true},
      {{"999"}, false},
      {{"tea,"}, true},
      {{"\xE2\x82\xAC"}, false},  // a character entries cannot hold
      {{"qc"}, true},
      {{}, true},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& w : c.words) shown += "[" + w + "]";
    EXPECT_EQ(HoldsEveryWord(entry, c.words), c.holds) << shown;
  }
}

}  // namespace
}  // namespace phonedb
