// The search by words and the walk in key order under it, on a real store.
#include "entry/word_search.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entry/entry_image.h"
#include "entry/stored_entries.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"
#include "support/program_fixture.h"

namespace phonedb {
namespace {

using testing::ProgramFixture;

std::string Key10(std::string key) {
  key.resize(kEntryKeyLength, ' ');
  return key;
}

class WordSearchTest : public ::testing::Test {
 protected:
  // In key order: the blank key (an empty KEY written), ADAMS, BROWN, CLARK.
  WordSearchTest() {
    f.OpenStore();
    for (auto [key, name] : {std::pair{"BROWN", "Brown"},
                             {"", "Brown"},
                             {"CLARK", "Clark"},
                             {"ADAMS", "Adams Brown"}}) {
      f.program.screen.entry = BlankEntry(entries().fields);
      f.SetField(0, key);
      f.SetField(1, name);
      EXPECT_EQ(WriteEntry(entries(), f.program.screen.entry).status, EntryStatus::kDone) << key;
    }
  }
  EntrySession& entries() { return f.program.entries; }
  WordSearch Find(const std::vector<std::string>& words,
                  const std::optional<std::string>& after = std::nullopt) {
    return FindEntryByWords(entries(), words, after);
  }

  ProgramFixture f;
};

TEST_F(WordSearchTest, TheWalkStartsAtTheFirstKeyOrAfterAKey) {
  auto walk = [&](const std::optional<std::string>& after) {
    std::vector<std::string> keys;
    StoredWalkEnd end = VisitStoredEntries(
        entries(),
        [&](const EntryFields& entry) {
          EXPECT_EQ(entry[kOwnKeyField], entry[kKeyField]);
          keys.push_back(TrimBlanks(entry[kKeyField]));
          return true;
        },
        after);
    EXPECT_EQ(end.status, StoreStatus::kOk);
    EXPECT_FALSE(end.stopped);
    return keys;
  };
  EXPECT_EQ(walk(std::nullopt), (std::vector<std::string>{"", "ADAMS", "BROWN", "CLARK"}));
  EXPECT_EQ(walk(Key10("ADAMS")), (std::vector<std::string>{"BROWN", "CLARK"}));
  EXPECT_EQ(walk(Key10("B")), (std::vector<std::string>{"BROWN", "CLARK"}));
  EXPECT_EQ(walk(Key10("CLARK")), std::vector<std::string>{});
}

TEST_F(WordSearchTest, FindsTheNextHolderAndAfterTheLastTheFirstAgain) {
  struct Case {
    std::vector<std::string> words;
    std::optional<std::string> after;
    std::optional<std::string> found;
  };
  const Case cases[] = {
      {{"brown"}, std::nullopt, Key10("")},
      {{"brown"}, Key10(""), Key10("ADAMS")},
      {{"brown"}, Key10("ADAMS"), Key10("BROWN")},
      {{"brown"}, Key10("BROWN"), Key10("")},  // after the last, the first again
      {{"clark"}, Key10("CLARK"), Key10("CLARK")},
      {{"adams", "brown"}, std::nullopt, Key10("ADAMS")},
      {{"clark", "brown"}, std::nullopt, std::nullopt},
      {{"nobody"}, Key10("ADAMS"), std::nullopt},
  };
  for (const Case& c : cases) {
    WordSearch search = Find(c.words, c.after);
    EXPECT_EQ(search.status, c.found ? EntryStatus::kDone : EntryStatus::kNotDone);
    EXPECT_EQ(search.key, c.found) << c.words.front() << " after " << c.after.value_or("-");
  }
}

}  // namespace
}  // namespace phonedb
