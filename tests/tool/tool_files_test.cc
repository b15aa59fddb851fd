// The files the real phonedb-tool writes and how their failures show: standard output that
// cannot be written, the file-size limit, an --output that is a link, a special file or a
// file of its own mode, a planted phno2key.tmp, and the wait of a writing job for the lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/named_case.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

class ToolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteEntries(dir.path(), SampleEntries(), clock); }

  // The binary run by the shell with `setup` before it (a redirection, a ulimit) and its
  // standard error taken through a pipe, outside any limit the setup sets.
  CommandResult RunInShell(const std::string& setup, const std::string& args) {
    return RunCommand({"sh", "-c", setup + " exec " PHONEDB_TOOL_BINARY " " + args + " 2>&1"});
  }

  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  TempDir files;
  FixedClock clock;
};

TEST_F(ToolFilesTest, AJobWhoseStandardOutputFailsSaysSoAndExits1) {
  for (const std::string job : {"find smith", "find --long smith", "show SMITH", "check",
                                "export --format vcard", "export --format text"}) {
    SCOPED_TRACE(job);
    CommandResult result = RunCommand(
        {"sh", "-c",
         "exec " PHONEDB_TOOL_BINARY " " + job + " --directory " + dir.path() + " >/dev/full"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "phonedb-tool: cannot write to standard output\n");
  }
}

// Past the file-size limit a write fails with EFBIG and is reported; nothing half written is
// left behind, and the store is as it was.
TEST_F(ToolFilesTest, TheFileSizeLimitIsReportedAndLeavesNoTemporaryFile) {
  const std::vector<std::string> before = StoredRecords(dir.path());
  WriteFile(files.File("in.csv"), "KEY,LAST NAME\r\nNEW,Newman\r\n");
  struct Case : NamedCase {
    std::string args;
    int exitStatus;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"export"},
       "export --format csv --output " + files.File("out.csv"),
       1,
       "phonedb-tool: cannot write " + files.File("out.csv.")},
      {{"backup"}, "backup " + files.File("copy"), 1, "phonedb-tool: cannot write "},
      {{"import"}, "import " + files.File("in.csv"), 2, "phonedb: cannot write "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandResult result = RunInShell("ulimit -f 1;", c.args + " --directory " + dir.path());
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_EQ(result.out.rfind(c.message, 0), 0u) << result.out;
    EXPECT_NE(result.out.find(": File too large\n"), std::string::npos) << result.out;
  }
  EXPECT_EQ(Names(files.path()), (std::vector<std::string>{"copy", "in.csv"}));
  EXPECT_EQ(Names(files.File("copy")), std::vector<std::string>{});
  // The import's change is undone by the next writer; a reader sees the store as it was.
  CommandResult rebuilt = RunToolBinary({"rebuild-index", "--directory", dir.path()});
  ASSERT_EQ(rebuilt.exitStatus, 0) << rebuilt.err;
  EXPECT_EQ(rebuilt.err,
            "phonedb-tool: a change that a stopped program left unfinished was undone: the "
            "entries it was writing (of an import, every one of them) are not stored\n");
  EXPECT_EQ(StoredRecords(dir.path()), before);
  EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
}

TEST_F(ToolFilesTest, ExportWritesThroughALinkKeepsAModeAndWritesADeviceInPlace) {
  const std::string expected =
      RunToolBinary({"export", "--directory", dir.path(), "--format", "csv"}).out;
  ASSERT_FALSE(expected.empty());
  auto exportTo = [&](const std::string& output) {
    return RunToolBinary(
        {"export", "--directory", dir.path(), "--format", "csv", "--output", output});
  };
  WriteFile(files.File("target.csv"), "old");
  ASSERT_EQ(::symlink("target.csv", files.File("link.csv").c_str()), 0);
  EXPECT_EQ(exportTo(files.File("link.csv")).exitStatus, 0);
  struct stat info;
  ASSERT_EQ(::lstat(files.File("link.csv").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(ReadFile(files.File("target.csv")), expected);

  WriteFile(files.File("private.csv"), "old");
  ASSERT_EQ(::chmod(files.File("private.csv").c_str(), 0600), 0);
  EXPECT_EQ(exportTo(files.File("private.csv")).exitStatus, 0);
  ASSERT_EQ(::stat(files.File("private.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, mode_t{0600});
  EXPECT_EQ(ReadFile(files.File("private.csv")), expected);

  CommandResult full = exportTo("/dev/full");
  EXPECT_EQ(full.exitStatus, 1);
  EXPECT_EQ(full.err, "phonedb-tool: cannot write /dev/full: No space left on device\n");
  ASSERT_EQ(::stat("/dev/full", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(exportTo("/dev/null").exitStatus, 0);
  EXPECT_EQ(Names(files.path()),
            (std::vector<std::string>{"link.csv", "private.csv", "target.csv"}));
}

// A link planted as phno2key.tmp is removed, never written through.
TEST_F(ToolFilesTest, APlantedTemporaryIndexLinkIsNotWrittenThrough) {
  WriteFile(files.File("victim"), "precious");
  for (const std::vector<std::string>& job :
       {std::vector<std::string>{"rebuild-index", "--directory", dir.path()},
        {"import", "--directory", dir.path(), "--replace", files.File("in.csv")}}) {
    SCOPED_TRACE(job[0]);
    WriteFile(files.File("in.csv"), "KEY,LAST NAME,PHONE LINE 1\r\nSMITH,Smith,\r\n");
    std::filesystem::remove(dir.File("phno2key.tmp"));
    ASSERT_EQ(::symlink(files.File("victim").c_str(), dir.File("phno2key.tmp").c_str()), 0);
    CommandResult result = RunToolBinary(job);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(ReadFile(files.File("victim")), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.File("phno2key.tmp")));
    EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
  }
}

// A link planted as database-journal is refused by name, by the jobs that write and by those
// that read, and never written through.
TEST_F(ToolFilesTest, ALinkAsTheJournalIsRefusedByName) {
  WriteFile(files.File("victim"), "precious");
  WriteFile(files.File("in.csv"), "KEY,LAST NAME\r\nNEW,Newman\r\n");
  std::filesystem::remove(dir.File("database-journal"));
  ASSERT_EQ(::symlink(files.File("victim").c_str(), dir.File("database-journal").c_str()), 0);
  for (const std::vector<std::string>& job :
       {std::vector<std::string>{"import", "--directory", dir.path(), files.File("in.csv")},
        {"rebuild-index", "--directory", dir.path()},
        {"export", "--directory", dir.path(), "--format", "csv"},
        {"check", "--directory", dir.path()}}) {
    SCOPED_TRACE(job[0]);
    CommandResult result = RunToolBinary(job);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "phonedb-tool: database in " + dir.path() +
                              " cannot be used: database-journal is a symbolic link; the journal "
                              "is only ever written into a file of its own\n");
  }
  EXPECT_EQ(ReadFile(files.File("victim")), "precious");
}

// A writing job waits for the lock: for a reader that lets go, and between readers that
// follow one another without a pause.
TEST_F(ToolFilesTest, AWritingJobWaitsForTheLock) {
  WriteFile(files.File("in.csv"), "KEY,LAST NAME\r\nNEW,Newman\r\n");
  {
    int fd = ::open(dir.File("database").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);
    std::thread release([fd] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      ::close(fd);
    });
    auto start = std::chrono::steady_clock::now();
    CommandResult result = RunToolBinary({"rebuild-index", "--directory", dir.path()});
    release.join();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  }
  std::atomic<bool> done = false;
  std::atomic<int> reads = 0;
  std::thread readers([&] {
    while (!done) {
      RunToolBinary({"find", "--directory", dir.path(), "smith"});
      ++reads;
    }
  });
  int written = 0;
  for (int i = 0; i < 5; ++i) {
    CommandResult result =
        RunToolBinary({"import", "--replace", "--directory", dir.path(), files.File("in.csv")});
    written += result.exitStatus == 0;
  }
  done = true;
  readers.join();
  EXPECT_EQ(written, 5);
  EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace phonedb::testing
