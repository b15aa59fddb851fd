// The stop-point sweeps of the bulk jobs: an import built packed into the empty store, an
// import of many entries into a store with entries, a compaction, and a write into the packed
// tree, each stopped (SIGKILL) or failed (ENOSPC, EIO) at every file-changing call. After
// each run the session is opened again as the program opens it (OpenSession undoes or
// finishes what the stop left): the store checker must find the table sound, the index must
// hold exactly the stored entries' numbers, and the entries must be those before the step in
// flight or those after it, never a mixture; no file of the build may be left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "entry/index_check.h"
#include "entry/open_session.h"
#include "fault/bulk_workload.h"
#include "fault/fault_run.h"
#include "fault/fault_sweep.h"
#include "fault/session_checks.h"
#include "store/store_checker.h"
#include "support/fakes.h"

namespace phonedb::testing {
namespace {

// Opens `directory` again as the program opens it and checks it: the tree sound, the index in
// step, the entries those of `before` or of `after`, no file of a packed build left behind.
// `progress` says how far the run came, for the message.
void ExpectReopenedAsBeforeOrAfter(const std::string& directory, const EntryModel& before,
                                   const EntryModel& after, const std::string& progress) {
  EntryProgram reopened(directory);
  EntrySession& session = reopened.session();
  std::string problem;
  ASSERT_EQ(OpenSession(session, &problem), StoreStatus::kOk) << problem;
  ExpectStoreAndIndexSound(session);
  EntryModel stored = StoredEntries(session);
  EXPECT_TRUE(stored == before || stored == after)
      << progress << ", stored " << stored.size() << ", before " << before.size() << ", after "
      << after.size();
  for (const char* name : {"database-packed", "phno2key.new", "phno2key.new.tmp"}) {
    EXPECT_FALSE(FileExists(directory + "/" + name)) << name << " was left behind";
  }
  session.store.CloseFile();
}

class BulkSweep : public FaultSweep {
 protected:
  BulkSweep()
      : FaultSweep("bulk", "entry-open", static_cast<int>(BulkWorkloadSteps().size()),
                   {"database", "database-journal", "phno2key.txt", "database-packed",
                    "phno2key.new", "phno2key.new.tmp", "phno2key.tmp"}) {}

  EntryModel ModelAfter(int stepCount) const {
    EntryModel model;
    for (int i = 0; i < stepCount; ++i) ApplyBulkStep(steps[static_cast<size_t>(i)], model);
    return model;
  }

  void ExpectSound(const std::string& directory, const DriverRun& run,
                   const std::string& where) override {
    SCOPED_TRACE(where);
    int finished = run.ended + 1;
    EntryModel before = ModelAfter(finished);
    EntryModel after = run.InFlight() >= 0 ? ModelAfter(finished + 1) : before;
    ExpectReopenedAsBeforeOrAfter(directory, before, after,
                                  "steps finished: " + std::to_string(finished) +
                                      ", in flight: " + std::to_string(run.InFlight()));
  }

  std::vector<BulkStep> steps = BulkWorkloadSteps();
};

TEST_F(BulkSweep, AStopAtAnyCallLeavesTheOldStoreOrTheNewOneWholeWithItsIndex) {
  SweepStops();
}

class BulkFailureSweep : public BulkSweep, public ::testing::WithParamInterface<FailureMode> {};

TEST_P(BulkFailureSweep, AFailingCallEndsTheRunWithTheFileSystemMessageAndTheReopeningIsSound) {
  SweepFailures(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Errors, BulkFailureSweep,
                         ::testing::Values(FailureMode{{"enospc"}, ENOSPC},
                                           FailureMode{{"eio"}, EIO}),
                         CaseName());

// The import into a store that is full one entry at a time: the change of its first writes
// undone, the old entries and the new built packed. A stop at any call leaves the full store
// as it was or the packed one with every entry, each with its index.
class BulkFullSweep : public FaultSweep {
 protected:
  BulkFullSweep()
      : FaultSweep("bulk-full", "entry-open", static_cast<int>(BulkFullWorkloadSteps().size()),
                   {"database", "database-journal", "phno2key.txt", "database-packed",
                    "phno2key.new", "phno2key.new.tmp", "phno2key.tmp"}) {
#if defined(__SANITIZE_ADDRESS__)
    // Each run imports into a full store, many times slower under the sanitizers: every
    // fourth call there, every call in the other builds.
    stopStride = 4;
#endif
  }

  // The full store, written once for every sweep of the process, its entries, and the
  // entries after the import.
  struct Template {
    TempDir dir;
    EntryModel entries;
    EntryModel imported;
    Template() {
      BuildFullStore(dir.path());
      EntryProgram program(dir.path());
      EXPECT_EQ(OpenSession(program.session()), StoreStatus::kOk);
      entries = StoredEntries(program.session());
      program.session().store.CloseFile();
      imported = entries;
      for (const BulkStep& step : BulkFullWorkloadSteps()) ApplyBulkStep(step, imported);
    }
  };
  static const Template& Full() {
    static const Template full;
    return full;
  }

  void Prepare(const std::string& directory) override {
    for (const auto& file : std::filesystem::directory_iterator(Full().dir.path())) {
      std::filesystem::copy_file(file.path(),
                                 std::filesystem::path(directory) / file.path().filename());
    }
  }

  void ExpectSound(const std::string& directory, const DriverRun& run,
                   const std::string& where) override {
    SCOPED_TRACE(where);
    // Once every step has finished, only the store after the import will do.
    const bool allFinished = run.ended + 1 == static_cast<int>(steps.size());
    const EntryModel& after = Full().imported;
    const EntryModel& before = allFinished ? after : Full().entries;
    ExpectReopenedAsBeforeOrAfter(directory, before, after,
                                  "steps finished: " + std::to_string(run.ended + 1));
  }

  std::vector<BulkStep> steps = BulkFullWorkloadSteps();
};

TEST_F(BulkFullSweep, AStopAtAnyCallLeavesTheFullStoreOrThePackedOneWholeWithItsIndex) {
  SweepStops();
}

}  // namespace
}  // namespace phonedb::testing
