// F8: finding entries by the words typed into KEY, on a real store.
#include "editor/read_by_words_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/entry_commands.h"
#include "support/named_case.h"
#include "support/program_fixture.h"

namespace phonedb {
namespace {

using testing::ProgramFixture;

struct Stored {
  const char* key;
  const char* lastName;
  const char* firstName;
  const char* city;  // code page 437 bytes
  const char* phone;
  const char* misc;
};

// In key order: JONES, MUELLER, SMITH, SMITH2.
const Stored kStored[] = {
    {"SMITH", "Smith", "John", "Toronto", "4165551234", ""},
    {"SMITH2", "Smith", "Anna",
     "Montr\x82"
     "al",
     "5145550000", ""},
    {"MUELLER", "M\x81ller", "Hans", "Toronto", "", ""},
    {"JONES", "Jones", "Mary", "Ottawa", "6135550000", "likes tea"},
};

class ReadByWordsTest : public ::testing::Test {
 protected:
  ReadByWordsTest() { f.OpenStore(); }

  void StoreAll() {
    for (const Stored& s : kStored) {
      f.program.screen.entry = BlankEntry(f.program.entries.fields);
      f.SetField(0, s.key);
      f.SetField(1, s.lastName);
      f.SetField(2, s.firstName);
      f.SetField(9, s.city);
      f.SetField(15, s.phone);
      f.SetField(29, s.misc);
      WriteCommand(f.program.screen);
      ASSERT_EQ(Status(), "Written") << s.key;
    }
    f.program.screen.entry = BlankEntry(f.program.entries.fields);
  }
  // Types `words` into KEY and presses F8; answers the status line.
  std::string Find(const std::string& words) {
    f.SetField(0, words);
    ReadByWordsCommand(f.program.screen);
    return Status();
  }
  std::string Status() const {
    std::string text = f.screen.Text(3, 55, 25);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  ProgramFixture f;
};

struct WordsCase : testing::NamedCase {
  std::string words;  // as typed into KEY: code page 437 bytes
  const char* key;    // the entry shown
  const char* lastName;
};

class FirstMatchTest : public ReadByWordsTest, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(FirstMatchTest, ShowsTheFirstEntryInKeyOrderHoldingEveryWord) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  const WordsCase& c = GetParam();
  ASSERT_EQ(Find(c.words), "Read successful");
  EXPECT_EQ(f.Field(19), c.key);
  EXPECT_EQ(f.Field(1), c.lastName);
  EXPECT_EQ(f.Field(0), c.words);  // KEY keeps the words
  EXPECT_EQ(f.screen.Text(3, 8, static_cast<int>(c.words.size())), c.words);
  EXPECT_EQ(f.screen.Text(16, 22, static_cast<int>(std::string(c.key).size())), c.key);
  EXPECT_EQ(f.screen.CursorRow(), f.program.screen.editor.cursorRow);
  EXPECT_EQ(f.screen.CursorColumn(), f.program.screen.editor.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(
    Words, FirstMatchTest,
    ::testing::Values(WordsCase{"LastName", "smith", "SMITH", "Smith"},
                      WordsCase{"TwoWords", "smith anna", "SMITH2", "Smith"},
                      WordsCase{"WordsInAnyOrder", "anna smith", "SMITH2", "Smith"},
                      WordsCase{"City", "toronto", "MUELLER", "M\x81ller"},
                      WordsCase{"AccentsFolded", "montreal", "SMITH2", "Smith"},
                      WordsCase{"AccentTyped", "M\x81LLER", "MUELLER", "M\x81ller"},
                      WordsCase{"AccentTypedOnAPlainLetter", "jon\x82s", "JONES", "Jones"},
                      WordsCase{"PartOfAWord", "mit", "SMITH", "Smith"},
                      WordsCase{"DigitsOfANumber", "555-1234", "SMITH", "Smith"},
                      WordsCase{"AreaCode", "514", "SMITH2", "Smith"},
                      WordsCase{"Remark", "tea", "JONES", "Jones"},
                      WordsCase{"TheKeyItself", "smith2", "SMITH2", "Smith"}),
    testing::CaseName());

TEST_F(ReadByWordsTest, NoEntryHoldingTheWordsLeavesTheFormAsItWas) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  f.SetField(1, "kept");
  for (const char* words : {"nobody", "smith tea", "4165550000"}) {
    EXPECT_EQ(Find(words), "No entry found") << words;
    EXPECT_EQ(f.Field(1), "kept");
    EXPECT_EQ(f.Field(19), "");
    EXPECT_EQ(f.Field(0), words);
  }
}

TEST_F(ReadByWordsTest, AnEmptyStoreHasNoEntry) {
  EXPECT_EQ(Find("smith"), "No entry found");
}

TEST_F(ReadByWordsTest, AgainShowsTheNextMatchAndAfterTheLastTheFirst) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  std::vector<std::string> shown;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(Find("smith"), "Read successful");
    shown.push_back(f.Field(19));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"SMITH", "SMITH2", "SMITH", "SMITH2", "SMITH"}));

  // A single match is shown again and again.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Find("hans"), "Read successful");
    EXPECT_EQ(f.Field(19), "MUELLER");
  }
}

TEST_F(ReadByWordsTest, OtherWordsStartAfresh) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  ASSERT_EQ(Find("toronto"), "Read successful");
  ASSERT_EQ(f.Field(19), "MUELLER");
  ASSERT_EQ(Find("toronto"), "Read successful");
  ASSERT_EQ(f.Field(19), "SMITH");
  ASSERT_EQ(Find("smith"), "Read successful");
  EXPECT_EQ(f.Field(19), "SMITH");
  ASSERT_EQ(Find("toronto"), "Read successful");
  EXPECT_EQ(f.Field(19), "MUELLER");
  // Blanks around and between the words do not make other words.
  ASSERT_EQ(Find(" toronto"), "Read successful");
  EXPECT_EQ(f.Field(19), "SMITH");
}

TEST_F(ReadByWordsTest, OtherCommandsInBetweenKeepTheCycle) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  ASSERT_EQ(Find("smith"), "Read successful");
  ASSERT_EQ(f.Field(19), "SMITH");
  ClearFieldsCommand(f.program.screen);
  ASSERT_EQ(Find("smith"), "Read successful");
  EXPECT_EQ(f.Field(19), "SMITH2");
}

TEST_F(ReadByWordsTest, AnEmptyKeyStepsThroughEveryEntry) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  std::vector<std::string> shown;
  for (size_t i = 0; i <= std::size(kStored); ++i) {
    ASSERT_EQ(Find(""), "Read successful");
    shown.push_back(f.Field(19));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"JONES", "MUELLER", "SMITH", "SMITH2", "JONES"}));
}

TEST_F(ReadByWordsTest, AnEntryWrittenAfterTheOneShownComesNextInTheCycle) {
  ASSERT_NO_FATAL_FAILURE(StoreAll());
  ASSERT_EQ(Find("smith"), "Read successful");
  ASSERT_EQ(f.Field(19), "SMITH");
  f.program.screen.entry = BlankEntry(f.program.entries.fields);
  f.SetField(0, "SMITH1");
  f.SetField(1, "Smith");
  WriteCommand(f.program.screen);
  ASSERT_EQ(Status(), "Written");
  ASSERT_EQ(Find("smith"), "Read successful");
  EXPECT_EQ(f.Field(19), "SMITH1");
}

}  // namespace
}  // namespace phonedb
