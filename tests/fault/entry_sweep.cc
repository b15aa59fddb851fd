// The entry-level stop-point sweeps. The fault driver runs the entry workload (the program's
// own entry write and purge with the phone-number index, from an empty directory and its
// first start) under the fault shim, which stops it (SIGKILL), or fails the call with ENOSPC
// or EIO, just before its N-th file-changing call, for every N the workload makes. After each
// run the session is opened again here as the program opens it (OpenSession: a journal left
// hot is played back and the index rebuilt): the store checker must find the table sound, the
// index must hold exactly the stored entries' numbers, every step the workload finished must
// be there, and the step in flight there whole or not at all. For some of the stops the
// reopening is itself stopped at each of its calls, and must still end in the same states.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entry/index_check.h"
#include "entry/open_session.h"
#include "fault/entry_workload.h"
#include "fault/fault_run.h"
#include "fault/fault_sweep.h"
#include "fault/session_checks.h"
#include "store/store_checker.h"
#include "support/fakes.h"

namespace phonedb::testing {
namespace {

std::string Describe(const EntryModel& model) {
  std::string text;
  for (const auto& [key, value] : model) text += key + "(" + value.name + ") ";
  return text;
}

class EntrySweep : public FaultSweep {
 protected:
  EntrySweep()
      : FaultSweep("entry", "entry-open", static_cast<int>(EntryWorkloadSteps().size()),
                   {"database", "database-journal", "phno2key.txt"}) {}

  EntryModel ModelAfter(int stepCount) const {
    EntryModel model;
    for (int i = 0; i < stepCount; ++i) ApplyStep(steps[static_cast<size_t>(i)], model);
    return model;
  }

  // Opens the session the run left and checks it against the steps it finished.
  void ExpectSound(const std::string& directory, const DriverRun& run,
                   const std::string& where) override {
    SCOPED_TRACE(where);
    int finished = run.ended + 1;
    EntryModel before = ModelAfter(finished);
    EntryModel after = run.InFlight() >= 0 ? ModelAfter(finished + 1) : before;
    EntryProgram reopened(directory);
    EntrySession& session = reopened.session();
    std::string problem;
    ASSERT_EQ(OpenSession(session, &problem), StoreStatus::kOk) << problem;
    ExpectStoreAndIndexSound(session);
    EntryModel stored = StoredEntries(session);
    EXPECT_TRUE(stored == before || stored == after)
        << "steps finished: " << finished << ", in flight: " << run.InFlight()
        << "\n  stored: " << Describe(stored) << "\n  before: " << Describe(before);
    session.store.CloseFile();
    EntryProgram again(directory);
    ASSERT_EQ(OpenSession(again.session()), StoreStatus::kOk);
    EXPECT_FALSE(again.session().store.RecoveredAtOpen()) << "the reopening left the journal hot";
  }

  std::vector<EntryStep> steps = EntryWorkloadSteps();
};

TEST_F(EntrySweep, AStopAtAnyCallLosesNoConfirmedEntryAndLeavesTheChangeInFlightWholeOrUndone) {
  SweepStops();
}

class EntryFailureSweep : public EntrySweep, public ::testing::WithParamInterface<FailureMode> {};

TEST_P(EntryFailureSweep, AFailingCallEndsTheRunWithTheFileSystemMessageAndTheReopeningIsSound) {
  SweepFailures(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Errors, EntryFailureSweep,
                         ::testing::Values(FailureMode{{"enospc"}, ENOSPC},
                                           FailureMode{{"eio"}, EIO}),
                         CaseName());

}  // namespace
}  // namespace phonedb::testing
