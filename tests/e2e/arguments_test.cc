// The program at the shell: its command line, answered without a terminal and without a
// file, and its exit statuses when it cannot open the store, each with the reason on
// standard error once the terminal is back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/named_case.h"

extern char** environ;

namespace phonedb::e2e {
namespace {

struct Finished {
  int status = -1;  // the exit status, or -1 when the program did not exit
  std::string out;
  std::string err;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program with `arguments` in `directory`, standard input from /dev/null and no
// terminal anywhere; its output goes to files outside that directory.
Finished RunWithoutTerminal(const std::string& directory, const std::string& outputs,
                            const std::vector<std::string>& arguments) {
  std::string out = outputs + "/out";
  std::string err = outputs + "/err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<std::string> words = {PHONEDB_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  Finished finished;
  int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return finished;
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) finished.status = WEXITSTATUS(status);
  finished.out = ReadWhole(out);
  finished.err = ReadWhole(err);
  return finished;
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "phonedb-args-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    work_ = root_ + "/work";
    std::filesystem::create_directory(work_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  Finished Run(const std::vector<std::string>& arguments) {
    return RunWithoutTerminal(work_, root_, arguments);
  }
  bool WorkDirEmpty() const { return std::filesystem::is_empty(work_); }

  std::string root_;
  std::string work_;
};

TEST_F(CommandLineTest, HelpTellsWhatTheProgramIsItsFilesKeysAndStatuses) {
  for (const char* option : {"--help", "-h"}) {
    Finished help = Run({option});
    EXPECT_EQ(help.status, 0) << option;
    EXPECT_EQ(help.err, "") << option;
    for (const char* part :
         {"usage: phonedb", "telephone directory", "database", "phno2key.txt", "ADDRESS.TXT",
          "F2 write", "F10", "Exit status", "128+n", "phonedb(1)", "README"}) {
      EXPECT_NE(help.out.find(part), std::string::npos) << option << ": " << part << "\n"
                                                        << help.out;
    }
    EXPECT_TRUE(WorkDirEmpty()) << option;
  }
}

TEST_F(CommandLineTest, VersionIsTheProjectVersion) {
  for (const char* option : {"--version", "-V"}) {
    Finished version = Run({option});
    EXPECT_EQ(version.status, 0) << option;
    EXPECT_EQ(version.out, std::string("phonedb ") + PHONEDB_VERSION + "\n") << option;
    EXPECT_EQ(version.err, "") << option;
    EXPECT_TRUE(WorkDirEmpty()) << option;
  }
}

TEST_F(CommandLineTest, AnyOtherArgumentIsAOneLineUsageErrorWithStatusTwo) {
  const std::vector<std::vector<std::string>> wrong = {
      {"--bogus"},        {"database"}, {"-"}, {""}, {"--help", "--version"},
      {"--version", "x"}, {"--HELP"}};
  for (const std::vector<std::string>& arguments : wrong) {
    Finished refused = Run(arguments);
    std::string shown = "\"" + arguments.front() + "\" (" + std::to_string(arguments.size()) + ")";
    EXPECT_EQ(refused.status, 2) << shown;
    EXPECT_EQ(refused.out, "") << shown;
    ASSERT_FALSE(refused.err.empty()) << shown;
    EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << shown << ": " << refused.err;
    EXPECT_TRUE(refused.err.starts_with("phonedb: ")) << refused.err;
    EXPECT_NE(refused.err.find("usage: phonedb"), std::string::npos) << refused.err;
    EXPECT_TRUE(WorkDirEmpty()) << shown;
  }
}

// The manual page the help points to, as the build configured it for installing.
TEST(ManualPageTest, IsFilledInAndCoversTheOptionsFilesAndStatuses) {
  std::string page = ReadWhole(PHONEDB_MAN_PAGE);
  ASSERT_FALSE(page.empty()) << PHONEDB_MAN_PAGE;
  EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder is left";
  EXPECT_NE(page.find(std::string("phonedb ") + PHONEDB_VERSION), std::string::npos);
  EXPECT_NE(page.find(PHONEDB_PRINTER_DEVICE), std::string::npos);
  EXPECT_NE(page.find(PHONEDB_README), std::string::npos);
  for (const char* part :
       {".SH SYNOPSIS", "\\-\\-help", "\\-\\-version", ".SH FILES", "database", "phno2key.txt",
        "ADDRESS.TXT", ".SH EXIT STATUS", "128+n", "Database file cannot be opened", "NO_COLOR"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
}

struct UnusableStore : testing::NamedCase {
  std::string database;    // the file's bytes
  int status;              // the exit status
  const char* screenLine;  // the program's own message on the cleared screen
  const char* reason;      // on standard error, after the terminal is restored
};

std::string Int16(int value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// A directory block whose table 1 has these lengths, and its empty root leaf.
std::string StoreWithTableOne(int keyLength, int recordLength) {
  std::string block = Int16(0) + Int16(0) + Int16(1024) + Int16(0) + Int16(1) + Int16(keyLength) +
                      Int16(recordLength) + Int16(0);
  block.resize(2048, '\0');
  return block;
}

// The screen's rows back to back, so a line the terminal wrapped reads as one.
std::string AllRows(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.Rows(); ++row) text += screen.Text(row, 1);
  return text;
}

class UnusableStoreTest : public CommandLineTest,
                          public ::testing::WithParamInterface<UnusableStore> {};

TEST_P(UnusableStoreTest, EndsWithItsStatusTheScreenMessageAndTheReason) {
  const UnusableStore& store = GetParam();
  std::ofstream(work_ + "/database", std::ios::binary) << store.database;
  SessionOptions options;
  options.workDir = work_;
  TmuxSession session(options);
  ASSERT_TRUE(session.Start()) << session.Error();
  ASSERT_EQ(session.WaitForExit(), store.status) << session.Capture().Dump();
  std::string why;
  EXPECT_TRUE(session.TerminalRestored(why)) << why;
  // On the restored terminal: the message again, then the reason.
  Screen after = session.Capture();
  EXPECT_TRUE(after.Contains(store.screenLine)) << after.Dump();
  EXPECT_NE(AllRows(after).find(std::string("phonedb: ") + store.reason), std::string::npos)
      << after.Dump();
  EXPECT_FALSE(after.Contains("DATABASE MANAGER")) << after.Dump();
  EXPECT_EQ(ReadWhole(work_ + "/database"), store.database);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, UnusableStoreTest,
    ::testing::Values(
        UnusableStore{"TextFile", std::string(3000, 'x'), 1, "Database file cannot be opened",
                      "cannot open database: not a store file of 1024-byte blocks"},
        UnusableStore{"RecordLengthOne", StoreWithTableOne(10, 1), 1,
                      "OPEN SOFTWARE ERROR DETECTED",
                      "cannot open database: damaged: table 1 has key length 10 and record "
                      "length 1, not 10 and 393"},
        UnusableStore{"CutInsideABlock", StoreWithTableOne(10, 393).substr(0, 1500), 1,
                      "OPEN SOFTWARE ERROR DETECTED",
                      "cannot open database: damaged: its length, 1500 bytes, is not a whole "
                      "number of 1024-byte blocks"},
        UnusableStore{"ZeroedDirectoryOverATree", std::string(2048, '\0'), 1,
                      "OPEN SOFTWARE ERROR DETECTED",
                      "cannot open database: damaged: it holds no table"}),
    testing::CaseName());

// A file-system error ends the program as it always did: terminal back, the message, status 2.
TEST_F(CommandLineTest, FileSystemErrorEndsWithStatusTwoAndTheSystemsMessage) {
  std::filesystem::create_directory(work_ + "/database");
  SessionOptions options;
  options.workDir = work_;
  TmuxSession session(options);
  ASSERT_TRUE(session.Start()) << session.Error();
  ASSERT_EQ(session.WaitForExit(), 2) << session.Capture().Dump();
  std::string why;
  EXPECT_TRUE(session.TerminalRestored(why)) << why;
  Screen after = session.Capture();
  EXPECT_NE(AllRows(after).find("phonedb: cannot open ./database: Is a directory"),
            std::string::npos)
      << after.Dump();
}

}  // namespace
}  // namespace phonedb::e2e
