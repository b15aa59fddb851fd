// find and show over stored entries.
#include <gtest/gtest.h>

#include "entry/configuration_table.h"
#include "entry/entry_image.h"
#include "entry/entry_operations.h"
#include "entry/open_session.h"
#include "entry/stored_entries.h"
#include "entry/text_rules.h"
#include "entry/word_match.h"
#include "platform/form_text.h"
#include "support/program_fixture.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

class FindJobTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteEntries(dir.path(), SampleEntries(), clock); }

  CommandResult Run(std::vector<std::string> args) {
    args.insert(args.begin() + 1, {"--directory", dir.path()});
    return RunToolHere(args, clock);
  }

  TempDir dir;
  FixedClock clock;
};

const char* const kMuller =
    "MULLER      J\xC3\xB6rg Anna Maria M\xC3\xBCller          514-555-1234  Montr\xC3\xA9"
    "al\n";
const char* const kSmith = "SMITH       John Smith                      416-555-1234  London\n";
const char* const kZed = "ZED         Zedd                            416-555-1234\n";
const char* const kKeyOnly = "KEYONLY\n";

TEST_F(FindJobTest, FindsTheEntriesHoldingEveryWordInKeyOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    std::string lines;
  };
  const Case cases[] = {
      {"a last name in another case", {"sMiTh"}, kMuller + std::string(kSmith)},  // SMITH key
      {"several words", {"smith", "london"}, kSmith},
      {"several words, one not held", {"smith", "paris"}, ""},
      {"an accented word typed without accents", {"muller", "montreal"}, kMuller},
      {"the remark", {"tea"}, kMuller},
      {"part of a street", {"andr\xC3\xA9"}, kMuller},
      {"an associated key", {"old"}, kMuller},
      {"digits inside a formatted number", {"555-1234"}, kMuller + std::string(kSmith) + kZed},
      {"digits in other groupings", {"(514) 5552"}, kMuller},
      {"the fax", {"5559999"}, kMuller},
      {"a key", {"keyonly"}, kKeyOnly},
      {"no match", {"nobody"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    CommandResult result = Run(args);
    EXPECT_EQ(result.out, c.lines);
    EXPECT_EQ(result.exitStatus, c.lines.empty() ? 1 : 0);
    EXPECT_EQ(result.err, c.lines.empty() ? "phonedb-tool: no entry holds every word given\n" : "");
  }
}

TEST_F(FindJobTest, LongGivesTheListingLines) {
  CommandResult result = Run({"find", "--long", "london"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, RunToolHere({"show", "--directory", dir.path(), "smith"}, clock).out);
  EXPECT_EQ(result.out.rfind("KEY = SMITH     \nLAST NAME = Smith\nFIRST NAME = John\nBUILDING "
                             "NO = 221\n",
                             0),
            0u)
      << result.out;
}

TEST_F(FindJobTest, ShowTellsWhenThereIsNoSuchEntry) {
  CommandResult shown = Run({"show", "m\xC3\xBCller"});
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_EQ(shown.out, "");
  EXPECT_EQ(shown.err, "phonedb-tool: no entry has the key m\xC3\xBCller\n");
  shown = Run({"show", "zed"});
  EXPECT_EQ(shown.exitStatus, 0);
  EXPECT_NE(shown.out.find("STREET 1ST NAME = Long Road\nSTREET 2ND NAME = Drive\n"),
            std::string::npos)
      << shown.out;
}

// find matches the records as they lie in the file; the same words matched against the
// entries as they are read (every field decoded) choose the same entries.
TEST(FindMatchTest, MatchingTheStoredRecordsChoosesWhatMatchingTheEntriesRead) {
  TempDir dir;
  FixedClock clock;
  std::vector<SampleEntry> entries = SampleEntries();
  entries.push_back({{0, "LONG"},
                     {1, "Abcdefghijklmnopqrstuvwxyz"},
                     {2, "Abcdefghijklm"},
                     {6, "  Spaced  Street  "},
                     {9,
                      "Montr\x82"
                      "al"},
                     {15, "3232323232"},
                     {29, "a b"}});
  WriteEntries(dir.path(), entries, clock);
  ScreenBuffer screen;
  ScriptedKeyboard keyboard;
  MemoryPrinter printer;
  Program program(Services{screen, keyboard, printer, clock, dir.path()});
  LoadConfiguration(program, ShippedConfigurationItems());
  EntrySession& session = program.entries;
  ASSERT_EQ(OpenSession(session, nullptr, StoreLock::kShared), StoreStatus::kOk);
  const std::vector<std::vector<std::string>> queries = {{"smith"},
                                                         {"SMITH"},
                                                         {"montreal"},
                                                         {"MONTR\xC3\x89"
                                                          "AL"},
                                                         {"416"},
                                                         {"555-1234"},
                                                         {"(514) 555"},
                                                         {"3232"},
                                                         {" "},
                                                         {"a b"},
                                                         {"xyz"},
                                                         {"spaced  street"},
                                                         {"tea", "caf"},
                                                         {"keyonly"},
                                                         {"old key"},
                                                         {"zedd", "416"},
                                                         {"nothing"},
                                                         {"Ave"},
                                                         {"4"},
                                                         {"12"}};
  for (const std::vector<std::string>& words : queries) {
    std::string expected;
    // The entries read one by one through the descent, every field decoded.
    EntryFields entry = BlankEntry(session.fields);
    StoredWalkEnd walk = WalkStoredRecords(session.store, session.config.tableNumber,
                                           [&](const std::string& key, const std::string& record) {
                                             TakeStoredEntry(session.fields, entry, key, record);
                                             entry[kKeyField] = key;
                                             if (HoldsEveryWord(SearchableOf(entry), words))
                                               expected += TrimBlanks(entry[kKeyField]) + "\n";
                                             return true;
                                           });
    ASSERT_EQ(walk.status, StoreStatus::kOk);
    std::vector<std::string> args = {"find", "--directory", dir.path()};
    args.insert(args.end(), words.begin(), words.end());
    CommandResult found = RunToolHere(args, clock);
    std::string keys;
    size_t start = 0;
    while (start < found.out.size()) {
      size_t end = found.out.find('\n', start);
      keys += TrimBlanks(found.out.substr(start, std::min<size_t>(10, end - start))) + "\n";
      start = end + 1;
    }
    EXPECT_EQ(keys, expected) << words.front();
    EXPECT_EQ(found.exitStatus, expected.empty() ? 1 : 0) << words.front();
  }
}

}  // namespace
}  // namespace phonedb::testing
