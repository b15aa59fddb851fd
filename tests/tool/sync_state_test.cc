// The sync state file: its text, reading it back, what a damaged one reports, and check.
#include "tool/jobs/sync_state.h"

#include <gtest/gtest.h>

#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

SyncState SampleState() {
  SyncState state;
  state.vdir = "/home/anna/contacts dir";
  state.entries["KEYONLY   "] = {"phonedb-KEYONLY.vcf", "phonedb-KEYONLY", SyncHash("a"),
                                 SyncHash("b")};
  state.entries["O'BRIEN%  "] = {"o_brien.vcf", "uid with blanks%", SyncHash("c"), SyncHash("d")};
  state.entries[std::string("M\x81LLER    ")] = {"m.vcf", "u\xC3\xBC", SyncHash(""), SyncHash("e")};
  return state;
}

TEST(SyncStateTest, TheTextReadsBackAsTheSameState) {
  SyncState state = SampleState();
  std::string text = FormatSyncState(state);
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "phonedb-sync 1\nvdir /home/anna/contacts%20dir\n");
  EXPECT_NE(text.find("entry O'BRIEN%25%20%20 o_brien.vcf uid%20with%20blanks%25 "),
            std::string::npos)
      << text;
  SyncState read;
  EXPECT_EQ(ParseSyncState(text, read), std::vector<std::string>{});
  EXPECT_EQ(read, state);
}

TEST(SyncStateTest, TheHashIsFnv1aIn16HexDigits) {
  EXPECT_EQ(SyncHash(""), "cbf29ce484222325");
  EXPECT_EQ(SyncHash("a"), "af63dc4c8601ec8c");
  EXPECT_NE(SyncHash("ab"), SyncHash("ba"));
}

TEST(SyncStateTest, EveryDamagedLineIsReportedWithItsNumberAndLeftOut) {
  const std::string h = SyncHash("x");
  const std::string head = "phonedb-sync 1\nvdir /v\n";
  const std::string good = "entry A%20%20%20%20%20%20%20%20%20 a.vcf u " + h + " " + h + "\n";
  struct Case {
    const char* name;
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"other format", "phonedb-sync 2\nvdir /v\n", "line 1: not \"phonedb-sync 1\""},
      {"relative vdir", "phonedb-sync 1\nvdir v\n", "line 2: not \"vdir PATH\""},
      {"no vdir line", "phonedb-sync 1\n", "no vdir line"},
      {"missing word", head + "entry A a.vcf u " + h + "\n", "line 3: not \"entry KEY"},
      {"short key", head + "entry A a.vcf u " + h + " " + h + "\n", "line 3: a key of 1 bytes"},
      {"bad escape", head + "entry A%2 a.vcf u " + h + " " + h + "\n", "line 3: a \"%\""},
      {"path as file", head + "entry AAAAAAAAAA x/a.vcf u " + h + " " + h + "\n",
       "line 3: the file name \"x/a.vcf\""},
      {"short hash", head + "entry AAAAAAAAAA a.vcf u 12 " + h + "\n", "line 3: a hash"},
      {"key twice", head + good + good, "line 4: the key A"},
      {"no line end", head + good.substr(0, good.size() - 1), "the last line has no line end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SyncState state;
    std::vector<std::string> problems = ParseSyncState(c.text, state);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind(c.problem, 0), 0u) << problems[0];
  }
}

TEST(SyncStateTest, AnAbsentFileIsTheEmptyStateAndAWrittenOneReadsBack) {
  TempDir dir;
  SyncState state;
  EXPECT_EQ(ReadSyncState(dir.File(kSyncStateFile), state), std::vector<std::string>{});
  EXPECT_EQ(state, SyncState{});
  EXPECT_EQ(WriteSyncState(dir.File(kSyncStateFile), SampleState()), "");
  EXPECT_EQ(ReadSyncState(dir.File(kSyncStateFile), state), std::vector<std::string>{});
  EXPECT_EQ(state, SampleState());
}

TEST(SyncStateTest, CheckReportsADamagedStateBesideTheStore) {
  TempDir dir;
  FixedClock clock;
  WriteEntries(dir.path(), SampleEntries(), clock);
  EXPECT_EQ(RunToolHere({"check", "--directory", dir.path()}, clock).exitStatus, 0);
  WriteFile(dir.File(kSyncStateFile), "phonedb-sync 1\nvdir /v\nentry broken\n");
  CommandResult result = RunToolHere({"check", "--directory", dir.path()}, clock);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.out.find(dir.File(kSyncStateFile) + ": line 3: not \"entry KEY"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("problems 1\n"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace phonedb::testing
