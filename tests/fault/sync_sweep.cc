// The sync's stop-point sweeps. The fault driver runs one sync (sync_workload.h) under the
// fault shim, which stops it (SIGKILL) just before its N-th file-changing call, for every N
// the sync makes: card files written and removed, conflict copies, entry writes and purges
// with their journal and index, the state. After each stop, a copy of what it left is synced
// again here, twice: the first sync must end well and the second find nothing to do, and the
// store, the vdir and the state must then be what one uninterrupted sync gives (the store
// sound, its index in step), the conflict copies at least those it keeps: nothing is lost,
// whatever call the stop came at.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "entry/entry_image.h"
#include "entry/index_check.h"
#include "entry/open_session.h"
#include "fault/entry_workload.h"
#include "fault/fault_sweep.h"
#include "fault/sync_workload.h"
#include "store/store_checker.h"
#include "support/fakes.h"
#include "tool/jobs/sync_conflict.h"
#include "tool/jobs/sync_state.h"

namespace phonedb::testing {
namespace {

namespace fs = std::filesystem;

// What a sync left: the stored images by key, the card files by name, the state's pairs and
// the conflict copies' bytes.
struct SyncOutcome {
  std::map<std::string, std::string> entries;
  std::map<std::string, std::string> cards;
  std::map<std::string, SyncedEntry> pairs;
  std::vector<std::string> conflictCopies;
};

// The .vcf files of a folder (a stop can leave a temporary file beside them, which no reader
// of the vdir takes for a card).
std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(folder)) return files;
  for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
    if (item.path().extension() != ".vcf") continue;
    files[item.path().filename().string()] = ReadFile(item.path().string());
  }
  return files;
}

// Copies the directory the stop left; the copy's state names the copy's vdir, as the state
// of a directory moved with its vdir would after editing.
void CopyDirectory(const std::string& from, const std::string& to) {
  fs::copy(from, to, fs::copy_options::recursive);
  const std::string state = to + "/" + kSyncStateFile;
  std::string text = ReadFile(state);
  size_t at = text.find(from);
  if (at == std::string::npos) return;
  text.replace(at, from.size(), to);
  WriteFile(state, text);
}

// Checks the store of `directory` and reads what the sync left there.
SyncOutcome OutcomeOf(const std::string& directory) {
  SyncOutcome outcome;
  EntryProgram reopened(directory);
  EntrySession& program = reopened.session();
  std::string problem;
  EXPECT_EQ(OpenSession(program, &problem), StoreStatus::kOk) << problem;
  StoreCheckReport report = CheckTable(program.store, program.config.tableNumber);
  EXPECT_TRUE(report.Sound()) << report.Text();
  std::vector<std::string> problems;
  EXPECT_EQ(CheckIndex(program.store, program.index, program.config.tableNumber, problems),
            StoreStatus::kOk);
  EXPECT_EQ(problems, std::vector<std::string>{}) << "the index is out of step";
  std::string key(kNullKey);
  while (program.store.ReadNextRecord(program.config.tableNumber, key) == StoreStatus::kOk) {
    outcome.entries[key] =
        program.store.ExtractString(RecordStore::kRecordAreaAddress, kEntryImageLength);
  }
  program.store.CloseFile();
  outcome.cards = FilesOf(SyncVdirOf(directory));
  SyncState state;
  EXPECT_EQ(ReadSyncState(directory + "/" + kSyncStateFile, state), std::vector<std::string>{});
  outcome.pairs = state.entries;
  for (const auto& [name, bytes] : FilesOf(ConflictFolderOf(SyncVdirOf(directory)))) {
    outcome.conflictCopies.push_back(bytes);
  }
  std::sort(outcome.conflictCopies.begin(), outcome.conflictCopies.end());
  return outcome;
}

class SyncSweep : public FaultSweep {
 protected:
  explicit SyncSweep(void (*prepare)(const std::string&))
      : FaultSweep("sync", "entry-open", 1, {"database", "database-journal", "phno2key.txt"}),
        prepare_(prepare) {}

  void Prepare(const std::string& directory) override { prepare_(directory); }

  void SetUp() override {
    FaultSweep::SetUp();
    TempDir whole;
    prepare_(whole.path());
    std::string out;
    ASSERT_EQ(RunSyncHere(whole.path(), out), 0) << out;
    reference_ = OutcomeOf(whole.path());
    ASSERT_FALSE(reference_.conflictCopies.empty()) << "the workload makes no conflict";
  }

  // Syncs a copy of what the stop left, twice, and compares it with the uninterrupted sync.
  void ExpectSound(const std::string& directory, const DriverRun& /*run*/,
                   const std::string& where) override {
    SCOPED_TRACE(where);
    TempDir copy;
    CopyDirectory(directory, copy.path());
    std::string out;
    EXPECT_EQ(RunSyncHere(copy.path(), out), 0) << out;
    EXPECT_EQ(RunSyncHere(copy.path(), out), 0) << out;
    EXPECT_EQ(out, "entries written 0, purged 0; cards written 0, removed 0; conflicts 0\n");
    SyncOutcome outcome = OutcomeOf(copy.path());
    EXPECT_EQ(outcome.entries, reference_.entries);
    EXPECT_EQ(outcome.cards, reference_.cards);
    EXPECT_TRUE(outcome.pairs == reference_.pairs) << "the state pairs otherwise";
    for (const std::string& kept : reference_.conflictCopies) {
      EXPECT_TRUE(
          std::binary_search(outcome.conflictCopies.begin(), outcome.conflictCopies.end(), kept))
          << "a conflict copy is missing:\n"
          << kept;
    }
  }

 private:
  void (*prepare_)(const std::string&);
  SyncOutcome reference_;
};

class FirstSyncSweep : public SyncSweep {
 protected:
  FirstSyncSweep() : SyncSweep(PrepareFirstSync) {}
};

class ChangedSidesSweep : public SyncSweep {
 protected:
  ChangedSidesSweep() : SyncSweep(PrepareChangedSides) {}
};

TEST_F(FirstSyncSweep, AStopAtAnyCallOfAFirstSyncIsMadeGoodByTheNextSync) {
  SweepStops();
}

TEST_F(ChangedSidesSweep, AStopAtAnyCallOfASyncOfChangesIsMadeGoodByTheNextSync) {
  SweepStops();
}

}  // namespace
}  // namespace phonedb::testing
