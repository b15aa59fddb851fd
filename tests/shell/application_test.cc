#include "shell/application.h"

#include <gtest/gtest.h>

#include "platform/screen_buffer.h"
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

// A store file whose block size is not 1024 cannot be used: the program says so on a cleared
// screen and ends without showing the menu or asking for a key, and the file stays as it was.
TEST_F(ApplicationTest, StoreThatCannotBeOpenedEndsTheRunWithItsMessage) {
  std::string directory(1024, '\0');
  directory[5] = '\x08';  // slot 0's block size: 2048
  testing::WriteFile(dir.File("database"), directory);
  ASSERT_EQ(Run({"1"}), 0);
  EXPECT_TRUE(screens.empty());
  EXPECT_EQ(screen.TrimmedRow(1), "Database file cannot be opened");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(screen.TrimmedRow(row), "") << row;
  EXPECT_EQ(screen.Cell(1, 1).colour, 3);
  EXPECT_EQ(screen.CursorRow(), 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(testing::ReadFile(dir.File("database")), directory);
}

}  // namespace
}  // namespace phonedb
