// The store's stop-point sweeps. The fault driver runs the store workload from an empty
// directory under the fault shim, which stops it (SIGKILL), or fails the call with ENOSPC,
// EIO or EFBIG, just before its N-th file-changing call; this is done for every N the
// workload makes. After each run the store is opened again here, which plays back a journal
// left hot: the store checker must find it sound, every step the workload finished must be
// there, and the step in flight must be there whole or not at all. A failed call must end
// the driver with the file-system message and a non-zero status. For some of the stops the
// playback at the next opening is itself stopped at each of its calls, and must still end in
// the same states.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fault/fault_run.h"
#include "fault/fault_sweep.h"
#include "fault/store_workload.h"
#include "form/console_store_diagnostics.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"
#include "store/store_checker.h"
#include "support/fakes.h"

namespace phonedb::testing {
namespace {

class StoreSweep : public FaultSweep {
 protected:
  StoreSweep()
      : FaultSweep("store", "store-open", static_cast<int>(StoreWorkloadSteps().size()),
                   {"database", "database-journal"}) {}

  StoreModel ModelAfter(int stepCount) const {
    StoreModel model;
    for (int i = 0; i < stepCount; ++i) ApplyStep(steps[static_cast<size_t>(i)], model);
    return model;
  }

  // What the table holds, read through the store's own interface; nothing when it is not
  // defined.
  static StoreModel Stored(RecordStore& store) {
    if (store.TableDefined(sweepTable) != StoreStatus::kOk) return std::nullopt;
    std::map<std::string, std::string> entries;
    std::string key(sweepKeyLength, '\0');
    while (store.ReadNextRecord(sweepTable, key) == StoreStatus::kOk) {
      entries[key] = store.ExtractString(RecordStore::kRecordAreaAddress, sweepRecordLength);
    }
    return entries;
  }

  // Opens the store the run left and checks it against the steps it finished.
  void ExpectSound(const std::string& directory, const DriverRun& run,
                   const std::string& where) override {
    SCOPED_TRACE(where);
    int finished = run.ended + 1;
    StoreModel before = ModelAfter(finished);
    StoreModel after = run.InFlight() >= 0 ? ModelAfter(finished + 1) : before;
    ScreenBuffer screen;
    ConsoleStoreDiagnostics storeDiagnostics(screen);
    RecordStore store(directory, storeDiagnostics);
    ASSERT_EQ(store.OpenStore(), StoreStatus::kOk);
    StoreModel stored = Stored(store);
    if (stored) {
      StoreCheckReport report = CheckTable(store, sweepTable);
      EXPECT_TRUE(report.Sound()) << report.Text();
    } else {
      int64_t blocks = store.BlockCount();
      EXPECT_EQ(blocks, 1) << "a store without its table is a bare directory block";
    }
    EXPECT_TRUE(stored == before || stored == after)
        << "steps finished: " << finished << ", in flight: " << run.InFlight()
        << ", entries stored: " << (stored ? static_cast<long>(stored->size()) : -1L);
    store.CloseFile();
    ConsoleStoreDiagnostics againDiagnostics(screen);
    RecordStore again(directory, againDiagnostics);
    ASSERT_EQ(again.OpenStore(), StoreStatus::kOk);
    EXPECT_FALSE(again.RecoveredAtOpen()) << "the playback left the journal hot";
  }

  std::vector<StoreStep> steps = StoreWorkloadSteps();
};

TEST_F(StoreSweep, AStopAtAnyCallLosesNoFinishedStepAndLeavesTheOneInFlightWholeOrUndone) {
  SweepStops();
}

class StoreFailureSweep : public StoreSweep, public ::testing::WithParamInterface<FailureMode> {};

TEST_P(StoreFailureSweep, AFailingCallEndsTheRunWithTheFileSystemMessageAndTheStoreIsSound) {
  SweepFailures(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Errors, StoreFailureSweep,
                         ::testing::Values(FailureMode{{"enospc"}, ENOSPC},
                                           FailureMode{{"eio"}, EIO},
                                           FailureMode{{"efbig"}, EFBIG}),
                         CaseName());

}  // namespace
}  // namespace phonedb::testing
