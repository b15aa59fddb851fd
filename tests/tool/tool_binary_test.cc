// The real phonedb-tool binary: the lock it shares with phonedb, directories without a store,
// the backup, standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

// A lock on the directory's database as another program holds it.
class HeldLock {
 public:
  HeldLock(const std::string& path, int operation) : fd_(::open(path.c_str(), O_RDONLY)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, operation | LOCK_NB), 0);
  }
  ~HeldLock() { ::close(fd_); }

 private:
  int fd_;
};

class ToolBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteEntries(dir.path(), SampleEntries(), clock);
    WriteFile(files.File("in.csv"), "KEY,LAST NAME\r\nNEW,Newman\r\n");
  }

  // Every job, on the fixture's directory.
  std::vector<std::vector<std::string>> Jobs(bool reading) {
    const std::string& d = dir.path();
    if (reading) {
      return {{"find", "--directory", d, "smith"},
              {"show", "--directory", d, "SMITH"},
              {"export", "--directory", d, "--format", "csv"},
              {"backup", "--directory", d, files.File("backup")}};
    }
    // The writing jobs refuse at once instead of waiting for the lock.
    return {{"import", "--wait", "0", "--directory", d, files.File("in.csv")},
            {"rebuild-index", "--wait", "0", "--directory", d},
            {"remove", "--wait", "0", "--directory", d, "SMITH"},
            {"sync", "--wait", "0", "--directory", d, files.path()}};
  }

  TempDir dir;
  TempDir files;
  FixedClock clock;
};

TEST_F(ToolBinaryTest, EveryJobRefusesWhileAnotherProgramHoldsTheStore) {
  HeldLock lock(dir.File("database"), LOCK_EX);
  const std::string before = ReadFile(dir.File("database"));
  for (bool reading : {true, false}) {
    for (const std::vector<std::string>& job : Jobs(reading)) {
      SCOPED_TRACE(job[0]);
      CommandResult result = RunToolBinary(job);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, "phonedb-tool: database is in use by another program\n");
    }
  }
  EXPECT_EQ(ReadFile(dir.File("database")), before);
}

// Readers share the store with other readers; a job that writes waits for none of them.
TEST_F(ToolBinaryTest, ReadingJobsShareTheStoreWithOtherReaders) {
  HeldLock lock(dir.File("database"), LOCK_SH);
  for (const std::vector<std::string>& job : Jobs(true)) {
    SCOPED_TRACE(job[0]);
    CommandResult result = RunToolBinary(job);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
  }
  for (const std::vector<std::string>& job : Jobs(false)) {
    SCOPED_TRACE(job[0]);
    EXPECT_EQ(RunToolBinary(job).err, "phonedb-tool: database is in use by another program\n");
  }
}

TEST_F(ToolBinaryTest, ReadingJobsLeaveADirectoryWithoutStoreAlone) {
  TempDir empty;
  WriteFile(files.File("empty-database/database"), "");
  for (const std::string& directory : {empty.path(), files.File("empty-database")}) {
    for (std::vector<std::string> job : {std::vector<std::string>{"find", "x"},
                                         {"show", "X"},
                                         {"export", "--format", "vcard"},
                                         {"check"},
                                         {"backup", files.File("backup")}}) {
      SCOPED_TRACE(job[0] + " in " + directory);
      job.insert(job.begin() + 1, {"--directory", directory});
      CommandResult result = RunToolBinary(job);
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.err, "phonedb-tool: no database in " + directory + "\n");
    }
  }
  EXPECT_FALSE(FileExists(empty.File("database")));
  EXPECT_EQ(ReadFile(files.File("empty-database/database")), "");
  EXPECT_FALSE(FileExists(files.File("backup")));
}

TEST_F(ToolBinaryTest, BackupCopiesTheStoreAndTheIndex) {
  const std::string backup = files.File("backup");
  CommandResult result = RunToolBinary({"backup", "--directory", dir.path(), backup});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "database and phno2key.txt copied to " + backup + "\n");
  for (const char* name : {"database", "phno2key.txt"}) {
    EXPECT_EQ(ReadFile(backup + "/" + name), ReadFile(dir.File(name))) << name;
  }
  EXPECT_EQ(StoredRecords(backup), StoredRecords(dir.path()));
  CommandResult checked = RunToolBinary({"check", "--directory", backup});
  EXPECT_EQ(checked.exitStatus, 0) << checked.out;

  // No index means no numbers: an older backup's index goes.
  TempDir plain;
  WriteEntries(plain.path(), {{{0, "A"}}}, clock);
  ASSERT_FALSE(FileExists(plain.File("phno2key.txt")));
  ASSERT_EQ(RunToolBinary({"backup", "--directory", plain.path(), backup}).exitStatus, 0);
  EXPECT_FALSE(FileExists(backup + "/phno2key.txt"));
  EXPECT_EQ(ReadFile(backup + "/database"), ReadFile(plain.File("database")));

  result = RunToolBinary({"backup", "--directory", dir.path(), dir.path()});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err,
            "phonedb-tool: the backup must go to another directory than " + dir.path() + "\n");
}

TEST_F(ToolBinaryTest, ImportReadsStandardInput) {
  CommandResult result = RunToolBinary({"import", "--directory", dir.path(), "-"},
                                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Newman;Ned;;;\r\n"
                                       "FN:Ned Newman\r\nTEL:4165550000\r\nEND:VCARD\r\n");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "written 1, updated 0, skipped 0, refused 0\n");
  CommandResult found = RunToolBinary({"find", "--directory", dir.path(), "5550000"});
  EXPECT_EQ(found.out, "NEWMAN      Ned Newman                      416-555-0000\n");
  EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
}

}  // namespace
}  // namespace phonedb::testing
