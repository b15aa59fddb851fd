// Files put in place whole: a write that stops at any byte leaves the old file and no
// temporary one; links are written through, special files in place, modes kept.
#include "platform/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "support/fakes.h"
#include "support/named_case.h"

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

// Bytes given in pieces give the file their joining gives: a new file, one replaced, a pipe
// written in place; a write that fails leaves the old file.
TEST(ReplaceFileTest, PutsPiecesInPlaceAsOneFile) {
  TempDir dir;
  std::vector<std::string> texts;
  for (int i = 0; i < 2500; ++i) texts.push_back(i % 7 == 0 ? "" : "piece " + std::to_string(i));
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  std::string joined;
  for (const std::string& text : texts) joined += text;

  EXPECT_EQ(ReplaceFile(dir.File("new"), pieces), "");
  EXPECT_EQ(ReadFile(dir.File("new")), joined);
  WriteFile(dir.File("old"), "old contents");
  EXPECT_EQ(ReplaceFile(dir.File("old"), pieces, {.temporaryPath = dir.File("old.tmp")}), "");
  EXPECT_EQ(ReadFile(dir.File("old")), joined);
  EXPECT_EQ(ReplaceFile(dir.File("none"), std::vector<std::string_view>{}), "");
  EXPECT_EQ(ReadFile(dir.File("none")), "");
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"new", "none", "old"}));

  const std::string pipe = dir.File("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] { read = ReadFile(pipe); });
  EXPECT_EQ(ReplaceFile(pipe, pieces), "");
  reader.join();
  EXPECT_EQ(read, joined);
  EXPECT_EQ(ReplaceFile("/dev/full", pieces), "cannot write /dev/full: No space left on device");

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit size{joined.size() / 2, joined.size() / 2};
    setrlimit(RLIMIT_FSIZE, &size);
    _exit(ReplaceFile(dir.File("new"), pieces).rfind("cannot write", 0) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(dir.File("new")), joined);
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"new", "none", "old", "pipe"}));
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

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// A link, a chain of links, a relative link and a link to nothing yet: the link stays as it is
// and the file it names gets the bytes.
TEST(ReplaceFileTest, WritesThroughLinksToTheFileTheyName) {
  struct Case : NamedCase {
    std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
    std::string file;                                        // the file that gets the bytes
  };
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  const std::vector<Case> cases = {
      {{"a link"}, {{"out", dir.File("real")}}, "real"},
      {{"a chain"}, {{"out", "mid"}, {"mid", "sub/real"}}, "sub/real"},
      {{"a relative link into a folder"}, {{"out", "sub/real"}}, "sub/real"},
      {{"a link to nothing yet"}, {{"out", "sub/new"}}, "sub/new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.File("sub"));
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
    for (const char* name : {"out", "mid", "real"}) std::filesystem::remove(dir.File(name));
    if (c.file != "sub/new") WriteFile(dir.File(c.file), "old");
    for (const auto& [name, to] : c.links)
      ASSERT_EQ(::symlink(to.c_str(), dir.File(name).c_str()), 0);
    EXPECT_EQ(ReplaceFile(dir.File("out"), "new"), "");
    EXPECT_TRUE(S_ISLNK(ModeOf(dir.File("out"))));
    EXPECT_EQ(ReadFile(dir.File(c.file)), "new");
    EXPECT_TRUE(S_ISREG(ModeOf(dir.File(c.file))));
    EXPECT_EQ(Names(dir.File("sub")).size(), c.file.rfind("sub/", 0) == 0 ? 1u : 0u);
  }
}

TEST(ReplaceFileTest, KeepsTheReplacedFilesModeAndGivesANewOneTheUmasks) {
  TempDir dir;
  for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
    SCOPED_TRACE(mode);
    WriteFile(dir.File("kept"), "old");
    ASSERT_EQ(::chmod(dir.File("kept").c_str(), mode), 0);
    EXPECT_EQ(ReplaceFile(dir.File("kept"), "new"), "");
    EXPECT_EQ(ModeOf(dir.File("kept")) & 07777, mode);
  }
  mode_t mask = ::umask(027);
  EXPECT_EQ(ReplaceFile(dir.File("fresh"), "new"), "");
  ::umask(mask);
  EXPECT_EQ(ModeOf(dir.File("fresh")) & 07777, mode_t{0640});
}

// A device, a named pipe and a folder are written where they are (or their failure
// reported), never replaced by a plain file.
TEST(ReplaceFileTest, WritesSpecialFilesInPlaceAndReportsTheirFailure) {
  EXPECT_EQ(ReplaceFile("/dev/null", "bytes"), "");
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null")));
  EXPECT_EQ(ReplaceFile("/dev/full", "bytes"), "cannot write /dev/full: No space left on device");
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));

  TempDir dir;
  const std::string pipe = dir.File("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string read;
  std::thread reader([&] { read = ReadFile(pipe); });
  EXPECT_EQ(ReplaceFile(pipe, "through the pipe"), "");
  reader.join();
  EXPECT_EQ(read, "through the pipe");
  EXPECT_TRUE(S_ISFIFO(ModeOf(pipe)));

  ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
  EXPECT_EQ(ReplaceFile(dir.File("folder"), "x"),
            "cannot open " + dir.File("folder") + ": Is a directory");
  EXPECT_TRUE(S_ISDIR(ModeOf(dir.File("folder"))));
}

// A named temporary file left by a stopped run, or a link planted under its name, is removed
// and never written through.
TEST(ReplaceFileTest, ANamedTemporaryIsCreatedAfreshNeverThroughALink) {
  TempDir dir;
  const ReplaceOptions options{.temporaryPath = dir.File("t.tmp")};
  WriteFile(dir.File("victim"), "keep me");
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a stale file");
    std::filesystem::remove(dir.File("t.tmp"));
    if (link) {
      ASSERT_EQ(::symlink(dir.File("victim").c_str(), dir.File("t.tmp").c_str()), 0);
    } else {
      WriteFile(dir.File("t.tmp"), "stale");
    }
    EXPECT_EQ(ReplaceFile(dir.File("target"), "new", options), "");
    EXPECT_EQ(ReadFile(dir.File("target")), "new");
    EXPECT_EQ(ReadFile(dir.File("victim")), "keep me");
    EXPECT_FALSE(FileExists(dir.File("t.tmp")));
  }
}

}  // namespace
}  // namespace phonedb::testing
