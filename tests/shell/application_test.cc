#include "shell/application.h"

#include <gtest/gtest.h>

#include "form/console_store_diagnostics.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"
#include "support/named_case.h"
#include "support/program_fixture.h"

namespace phonedb {
namespace {

using testing::ProgramFixture;

class ApplicationTest : public ::testing::Test {
 protected:
  // Runs the whole program on `keys` and keeps a copy of the screen as it stood at each wait.
  int Run(const std::vector<std::string>& keys) {
    f.keyboard.Add(keys);
    f.beforeKey = [this](size_t) { screens.push_back(screen); };
    return RunApplication(f.program);
  }

  ProgramFixture f{ProgramFixture::Unconfigured{}};
  ScreenBuffer& screen = f.screen;
  const testing::TempDir& dir = f.dir;
  std::vector<ScreenBuffer> screens;
};

TEST_F(ApplicationTest, MenuIsDrawnAtItsPlacesInNormalColour) {
  ASSERT_EQ(Run({"3"}), 0);
  ASSERT_FALSE(screens.empty());
  const ScreenBuffer& menu = screens.front();
  EXPECT_EQ(menu.Text(4, 33, 16), "DATABASE MANAGER");
  EXPECT_EQ(menu.Text(6, 34, 14), "PHONE DATABASE");
  EXPECT_EQ(menu.Text(8, 27, 28), "\xDA" + std::string(26, '\xC4') + "\xBF");
  EXPECT_EQ(menu.Text(18, 27, 28), "\xC0" + std::string(26, '\xC4') + "\xD9");
  for (int row = 9; row <= 17; ++row) {
    EXPECT_EQ(menu.Text(row, 27, 1), "\xB3") << row;
    EXPECT_EQ(menu.Text(row, 54, 1), "\xB3") << row;
  }
  EXPECT_EQ(menu.Text(10, 29, 20), "1. MAKE/EDIT ENTRIES");
  EXPECT_EQ(menu.Text(12, 29, 16), "2. PRINT ENTRIES");
  EXPECT_EQ(menu.Text(14, 29, 7), "3. EXIT");
  EXPECT_EQ(menu.Text(16, 29, 22), "TYPE A '1','2' OR '3'>");
  EXPECT_EQ(menu.CursorRow(), 16);
  EXPECT_EQ(menu.CursorColumn(), 51);
  EXPECT_EQ(menu.Cell(4, 33).colour, 3);
  EXPECT_EQ(menu.Cell(8, 27).colour, 3);
  EXPECT_TRUE(menu.CursorThinBar());
}

TEST_F(ApplicationTest, OtherKeysChangeNothingOnTheMenu) {
  ASSERT_EQ(Run({"0", "4", "9", " ", FunctionKey(1), ExtendedKey(scan::kUp), "3"}), 0);
  ASSERT_EQ(screens.size(), 7u);
  for (size_t i = 1; i < screens.size(); ++i) {
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(screens[i].Text(row), screens[0].Text(row)) << "wait " << i << " row " << row;
    }
    EXPECT_EQ(screens[i].CursorColumn(), 51);
  }
}

TEST_F(ApplicationTest, ExitLeavesABlankScreenInPlainColour) {
  ASSERT_EQ(Run({"3"}), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.TrimmedRow(row), "") << row;
  EXPECT_EQ(screen.Colour(), 7);
  EXPECT_EQ(screen.Cell(1, 1).colour, 7);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(f.keyboard.Exhausted(), 0);
}

TEST_F(ApplicationTest, ChoicesOneAndTwoRedrawTheMenuAfterEchoingTheDigit) {
  ASSERT_EQ(Run({"2", FunctionKey(10), "1", FunctionKey(10), "3"}), 0);
  // The wait after each choice shows a freshly drawn menu, not the echoed digit.
  for (const ScreenBuffer& shown : screens) {
    if (shown.Text(4, 33, 16) != "DATABASE MANAGER") continue;
    EXPECT_EQ(shown.Text(16, 51, 1), " ");
  }
}

// A directory slot's bytes: four int16 values, least significant byte first.
std::string Slot(int a, int b, int c, int d) {
  std::string bytes;
  for (int value : {a, b, c, d}) {
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
  }
  return bytes;
}

// A store of one directory block: slot 0 and slot 1 as given, the rest zero.
std::string DirectoryBlock(const std::string& slot0, const std::string& slot1) {
  std::string block = slot0 + slot1;
  block.resize(1024, '\0');
  return block;
}

// A directory block and an empty leaf for table 1, with the lengths given.
std::string StoreWithTableOne(int keyLength, int recordLength) {
  return DirectoryBlock(Slot(0, 0, 1024, 0), Slot(1, keyLength, recordLength, 0)) +
         std::string(1024, '\0');
}

struct OpenFailure : testing::NamedCase {
  std::string database;    // the file's bytes; empty: a fresh store another program holds
  const char* screenLine;  // what the cleared screen says
  const char* reason;      // a part of the reason given for standard error
};

class OpenFailureTest : public ApplicationTest,
                        public ::testing::WithParamInterface<OpenFailure> {};

// A store that cannot be used: the program says so on a cleared screen and ends with status 1
// without showing the menu or asking for a key, gives the reason, and leaves the file as it
// was.
TEST_P(OpenFailureTest, EndsTheRunWithItsMessageAndReasonAndChangesNothing) {
  const OpenFailure& failure = GetParam();
  ScreenBuffer otherScreen;
  ConsoleStoreDiagnostics holderDiagnostics(otherScreen);
  RecordStore holder(dir.path(), holderDiagnostics);
  if (failure.database.empty()) {
    ASSERT_EQ(holder.OpenStore(), StoreStatus::kOk);
  } else {
    testing::WriteFile(dir.File("database"), failure.database);
  }
  std::string before = testing::ReadFile(dir.File("database"));

  f.keyboard.Add({"1"});
  f.beforeKey = [this](size_t) { screens.push_back(screen); };
  std::string problem;
  ASSERT_EQ(RunApplication(f.program, ShippedConfigurationItems(), &problem), kOpenFailedStatus);

  EXPECT_TRUE(screens.empty());
  EXPECT_EQ(screen.TrimmedRow(1), failure.screenLine);
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(screen.TrimmedRow(row), "") << row;
  EXPECT_EQ(screen.Cell(1, 1).colour, 3);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_NE(problem.find(failure.reason), std::string::npos) << problem;
  EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
  EXPECT_EQ(testing::ReadFile(dir.File("database")), before);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, OpenFailureTest,
    ::testing::Values(
        OpenFailure{"HeldByAnotherProgram", "", "Database file cannot be opened",
                    "in use by another phonedb or phonedb-tool"},
        OpenFailure{"BlockSize2048", DirectoryBlock(Slot(0, 0, 2048, 0), Slot(0, 0, 0, 0)),
                    "Database file cannot be opened", "not a store file of 1024-byte blocks"},
        OpenFailure{"TextFile", std::string(3000, 'x'), "Database file cannot be opened",
                    "not a store file of 1024-byte blocks"},
        OpenFailure{"FreeListOutsideTheFile", DirectoryBlock(Slot(0, 5, 1024, 0), Slot(0, 0, 0, 0)),
                    "OPEN SOFTWARE ERROR DETECTED", "damaged"},
        OpenFailure{"RecordLengthOne", StoreWithTableOne(10, 1), "OPEN SOFTWARE ERROR DETECTED",
                    "damaged: table 1 has key length 10 and record length 1, not 10 and 393"},
        OpenFailure{"RecordLengthLonger", StoreWithTableOne(10, 400),
                    "OPEN SOFTWARE ERROR DETECTED", "record length 400, not 10 and 393"},
        OpenFailure{"KeyLengthNine", StoreWithTableOne(9, 393), "OPEN SOFTWARE ERROR DETECTED",
                    "key length 9 and record length 393"},
        OpenFailure{"OneByte", std::string(1, '\0'), "OPEN SOFTWARE ERROR DETECTED",
                    "damaged: its length, 1 bytes, is not a whole number of 1024-byte blocks"},
        OpenFailure{"CutInsideTheRoot", StoreWithTableOne(10, 393).substr(0, 1500),
                    "OPEN SOFTWARE ERROR DETECTED", "is not a whole number of 1024-byte blocks"},
        OpenFailure{"ZeroedDirectoryOverATree", std::string(2048, '\0'),
                    "OPEN SOFTWARE ERROR DETECTED", "damaged: it holds no table"},
        OpenFailure{
            "ZeroedRootBlockNumber",
            DirectoryBlock(Slot(0, 0, 1024, 0), Slot(0, 10, 393, 0)) + std::string(1024, '\0'),
            "OPEN SOFTWARE ERROR DETECTED", "table 1 has lengths but no root block"}),
    testing::CaseName());

TEST_F(ApplicationTest, StoreOfTheConfiguredShapeOpens) {
  testing::WriteFile(dir.File("database"), StoreWithTableOne(10, 393));
  testing::LoadConfiguration(f.program, ShippedConfigurationItems());
  std::string problem = "unset";
  EXPECT_EQ(OpenSession(f.program.entries, &problem), StoreStatus::kOk);
  EXPECT_EQ(problem, "unset");
}

}  // namespace
}  // namespace phonedb
