// The store file "database" as the real program leaves it, and the refusal of a second
// program on the same directory. These depend on the store engine: with the placeholder
// store nothing is written and nothing is refused, so they fail until the engine is in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"

namespace phonedb::e2e {
namespace {

constexpr char kRefused[] = "Database file cannot be opened";

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

int Int16At(const std::string& bytes, size_t offset) {
  auto low = static_cast<unsigned char>(bytes[offset]);
  auto high = static_cast<unsigned char>(bytes[offset + 1]);
  return static_cast<int16_t>(low | (high << 8));
}

void RunToMenuAndExit(const SessionOptions& options) {
  TmuxSession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(session));
  session.Type("3");
  ASSERT_EQ(session.WaitForExit(), 0);
}

class StoreFileEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartAtMenu(first_));
    options_.workDir = first_.WorkDir();
  }
  std::string Database() { return ReadBytes(first_.File("database")); }

  TmuxSession first_;
  SessionOptions options_;  // for more programs on the same directory
};

TEST_F(StoreFileEndToEnd, FirstRunCreatesTheStoreWithTableOne) {
  first_.Type("3");
  ASSERT_EQ(first_.WaitForExit(), 0);
  std::string bytes = Database();
  ASSERT_EQ(bytes.size(), 17u * 1024);
  // Slot 0: no root, free-list head 16, block size 1024, height 0.
  EXPECT_EQ(Int16At(bytes, 0), 0);
  EXPECT_EQ(Int16At(bytes, 2), 16);
  EXPECT_EQ(Int16At(bytes, 4), 1024);
  // Slot 1, the entries' table: root block 1, key length 10, record length 393, height 0.
  EXPECT_EQ(Int16At(bytes, 8), 1);
  EXPECT_EQ(Int16At(bytes, 10), 10);
  EXPECT_EQ(Int16At(bytes, 12), 393);
  EXPECT_EQ(Int16At(bytes, 14), 0);
  EXPECT_EQ(Int16At(bytes, 1024), 0);  // the root is an empty leaf
}

TEST_F(StoreFileEndToEnd, SecondRunDefinesNothing) {
  first_.Type("3");
  ASSERT_EQ(first_.WaitForExit(), 0);
  std::string afterFirst = Database();
  ASSERT_EQ(afterFirst.size(), 17u * 1024);
  ASSERT_NO_FATAL_FAILURE(RunToMenuAndExit(options_));
  EXPECT_EQ(Database(), afterFirst);
}

TEST_F(StoreFileEndToEnd, SecondProgramOnTheSameFilesIsRefusedAndChangesNothing) {
  std::string before = Database();
  ASSERT_EQ(before.size(), 17u * 1024);

  TmuxSession second(options_);
  ASSERT_TRUE(second.Start()) << second.Error();
  ASSERT_TRUE(second.WaitForText(kRefused)) << second.Capture().Dump();
  ASSERT_EQ(second.WaitForExit(), 1);
  std::string why;
  EXPECT_TRUE(second.TerminalRestored(why)) << why;
  // Printed again on the restored terminal, so it can still be read, with the reason.
  Screen after = second.Capture();
  EXPECT_TRUE(after.Contains(kRefused)) << after.Dump();
  EXPECT_TRUE(after.Contains("phonedb: cannot open database: in use by another phonedb"))
      << after.Dump();
  EXPECT_FALSE(after.Contains("DATABASE MANAGER")) << after.Dump();
  EXPECT_EQ(Database(), before);

  EXPECT_TRUE(first_.Running());
  first_.Type("3");
  EXPECT_EQ(first_.WaitForExit(), 0);
  EXPECT_EQ(Database(), before);
}

}  // namespace
}  // namespace phonedb::e2e
