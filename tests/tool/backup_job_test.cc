// backup over a destination that is in use or was left by a stopped program: the copy is
// refused with nothing changed there, and a copy that is made leaves no old journal beside it
// and takes the import's keys and the sync state with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/console_store_diagnostics.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

class BackupJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteEntries(source.path(), {{{0, "SMITH"}, {15, "4165551234"}}}, clock);
    // The destination holds a store of its own: one entry, written as the program writes.
    WriteEntries(destination.path(), {{{0, "OLD"}, {15, "9055550000"}}}, clock);
  }

  CommandResult Backup() {
    return RunToolHere({"backup", "--directory", source.path(), destination.path()}, clock);
  }
  std::vector<std::string> DestinationFiles() const {
    std::vector<std::string> files;
    for (const char* name : {"database", "database-journal", "phno2key.txt"}) {
      files.push_back(FileExists(destination.File(name)) ? ReadFile(destination.File(name))
                                                         : "(none)");
    }
    return files;
  }

  TempDir source;
  TempDir destination;
  FixedClock clock;
};

TEST_F(BackupJobTest, IsRefusedWhileAProgramHasTheDestinationsStoreOpen) {
  ScreenBuffer screen;
  ConsoleStoreDiagnostics diagnostics(screen);
  RecordStore running(destination.path(), diagnostics);
  ASSERT_EQ(running.OpenStore(), StoreStatus::kOk);
  const auto before = DestinationFiles();
  CommandResult result = Backup();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "phonedb-tool: " + destination.path() +
                            " is in use by another program, which holds its database\n");
  EXPECT_EQ(DestinationFiles(), before);
  running.CloseFile();
}

TEST_F(BackupJobTest, IsRefusedOverAChangeAStoppedProgramLeftUnfinished) {
  // A change in flight in a third directory, its files copied to the destination as a stop
  // leaves them.
  TempDir stopped;
  WriteEntries(stopped.path(), {{{0, "OLD"}, {15, "9055550000"}}}, clock);
  {
    ScreenBuffer screen;
    ConsoleStoreDiagnostics diagnostics(screen);
    RecordStore store(stopped.path(), diagnostics);
    ASSERT_EQ(store.OpenStore(), StoreStatus::kOk);
    ASSERT_EQ(store.BeginChange(), StoreStatus::kOk);
    ASSERT_EQ(store.PurgeRecord(1, "OLD       "), StoreStatus::kOk);
    for (const char* name : {"database", "database-journal", "phno2key.txt"}) {
      WriteFile(destination.File(name), ReadFile(stopped.File(name)));
    }
    ASSERT_EQ(store.CommitChange(), StoreStatus::kOk);
  }
  const auto before = DestinationFiles();
  CommandResult result = Backup();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("left unfinished (its database-journal is hot)"), std::string::npos)
      << result.err;
  EXPECT_EQ(DestinationFiles(), before);

  // Undone there, the destination takes the copy.
  ASSERT_EQ(RunToolHere({"rebuild-index", "--directory", destination.path()}, clock).exitStatus, 0);
  EXPECT_EQ(Backup().exitStatus, 0);
  EXPECT_EQ(ReadFile(destination.File("database")), ReadFile(source.File("database")));
}

TEST_F(BackupJobTest, LeavesNoOldJournalBesideTheCopy) {
  ASSERT_TRUE(FileExists(destination.File("database-journal"))) << "the writes left one, cold";
  CommandResult result = Backup();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadFile(destination.File("database")), ReadFile(source.File("database")));
  EXPECT_EQ(ReadFile(destination.File("phno2key.txt")), ReadFile(source.File("phno2key.txt")));
  EXPECT_FALSE(FileExists(destination.File("database-journal")));
  EXPECT_EQ(DirectoryProblemsOf(destination.path()), "");
}

TEST_F(BackupJobTest, IntoANewDirectoryMakesNothingButTheCopies) {
  TempDir parent;
  const std::string fresh = parent.File("new");
  ASSERT_EQ(RunToolHere({"backup", "--directory", source.path(), fresh}, clock).exitStatus, 0);
  EXPECT_EQ(ReadFile(fresh + "/database"), ReadFile(source.File("database")));
  EXPECT_FALSE(FileExists(fresh + "/database-journal"));
}

// What the import and the sync keep beside the store is copied with it, and a destination's
// own, which belongs to the store the copy replaces, goes when the source has none.
TEST_F(BackupJobTest, CopiesTheImportKeysAndTheSyncStateWithTheStore) {
  const std::string keys = "SMITH      uid card-1\n";
  WriteFile(source.File("import-keys.txt"), keys);
  WriteFile(destination.File("database-sync"), "phonedb-sync 1\nvdir /elsewhere\n");
  CommandResult result = Backup();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadFile(destination.File("import-keys.txt")), keys);
  EXPECT_FALSE(FileExists(destination.File("database-sync")));
  const std::string state = "phonedb-sync 1\nvdir /cards\n";
  WriteFile(source.File("database-sync"), state);
  ASSERT_EQ(Backup().exitStatus, 0);
  EXPECT_EQ(ReadFile(destination.File("database-sync")), state);
  EXPECT_EQ(ReadFile(destination.File("import-keys.txt")), keys);
}

}  // namespace
}  // namespace phonedb::testing
