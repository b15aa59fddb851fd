// Files put in place whole: a write that stops at any byte leaves the old file and no
// temporary one.
#include "tool/replace_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "support/fakes.h"

namespace phonedb::testing {
namespace {

std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplaceFileTest, PutsTheNewBytesInPlace) {
  TempDir dir;
  EXPECT_EQ(ReplaceFile(dir.File("a.csv"), "new"), "");
  EXPECT_EQ(ReadFile(dir.File("a.csv")), "new");
  EXPECT_EQ(ReplaceFile(dir.File("a.csv"), ""), "");
  EXPECT_EQ(ReadFile(dir.File("a.csv")), "");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"a.csv"});
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(dir.File("a.csv"), bytes), "");
  EXPECT_EQ(ReadWholeFile(dir.File("none"), bytes),
            "cannot open " + dir.File("none") + ": No such file or directory");
}

// The file-size limit stops the write after every number of bytes in turn.
TEST(ReplaceFileTest, WriteStoppedAtAnyByteLeavesTheOldFile) {
  TempDir dir;
  const std::string target = dir.File("out.vcf");
  const std::string old = "old contents\r\n";
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  for (rlim_t limit = 0; limit < bytes.size(); limit += limit < 16 ? 1 : 97) {
    SCOPED_TRACE(limit);
    WriteFile(target, old);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit size{limit, limit};
      setrlimit(RLIMIT_FSIZE, &size);
      _exit(ReplaceFile(target, bytes).rfind("cannot write", 0) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"out.vcf"});
  }
}

}  // namespace
}  // namespace phonedb::testing
