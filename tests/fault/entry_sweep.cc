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

#include "fault/entry_workload.h"
#include "fault/fault_run.h"
#include "record/index_check.h"
#include "record/open_session.h"
#include "store/store_checker.h"
#include "support/fakes.h"

namespace phonedb::testing {
namespace {

// How often a stop is followed by stops of the reopening.
constexpr long nestedEvery = 16;

std::string Describe(const EntryModel& model) {
  std::string text;
  for (const auto& [key, value] : model) text += key + "(" + value.name + ") ";
  return text;
}

class EntrySweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempDir dir;
    DriverRun whole = RunDriver("entry", dir.path(), FaultPlan{});
    ASSERT_EQ(whole.exitStatus, 0) << whole.errors;
    ASSERT_EQ(whole.ended, static_cast<int>(EntryWorkloadSteps().size()) - 1);
    calls = whole.calls;
    ASSERT_GT(calls, 0) << "the shim counted no calls: is it preloaded?";
  }

  EntryModel ModelAfter(int stepCount) const {
    EntryModel model;
    for (int i = 0; i < stepCount; ++i) ApplyStep(steps[static_cast<size_t>(i)], model);
    return model;
  }

  // Opens the session the run left and checks it against the steps it finished.
  void ExpectSound(const std::string& directory, const DriverRun& run, const std::string& where) {
    SCOPED_TRACE(where);
    int finished = run.ended + 1;
    EntryModel before = ModelAfter(finished);
    EntryModel after = run.InFlight() >= 0 ? ModelAfter(finished + 1) : before;
    EntryProgram reopened(directory);
    Program& program = reopened.program();
    std::string problem;
    ASSERT_EQ(OpenSession(program, &problem), 0) << problem;
    StoreCheckReport report = CheckTable(program.store, program.config.tableNumber);
    EXPECT_TRUE(report.Sound()) << report.Text();
    std::vector<std::string> problems;
    EXPECT_EQ(CheckIndex(program.store, program.index, program.config.tableNumber, problems), 0);
    EXPECT_EQ(problems, std::vector<std::string>{}) << "the index is out of step";
    EntryModel stored = StoredEntries(program);
    EXPECT_TRUE(stored == before || stored == after)
        << "steps finished: " << finished << ", in flight: " << run.InFlight()
        << "\n  stored: " << Describe(stored) << "\n  before: " << Describe(before);
    program.store.CloseFile();
    EntryProgram again(directory);
    ASSERT_EQ(OpenSession(again.program()), 0);
    EXPECT_FALSE(again.program().store.RecoveredAtOpen()) << "the reopening left the journal hot";
  }

  static bool JournalHot(const std::string& directory) {
    return ReadFile(directory + "/database-journal").substr(0, 8) == "PHDBJNL1";
  }

  // Stops the reopening of the files `directory` holds at each of its calls in turn. Answers
  // how many stops it made.
  long StopTheReopening(const std::string& directory, const DriverRun& run, long at) {
    const std::vector<std::string> names = {"database", "database-journal", "phno2key.txt"};
    std::vector<std::string> saved;
    for (const std::string& name : names) saved.push_back(ReadFile(directory + "/" + name));
    for (long reopenAt = 1;; ++reopenAt) {
      for (size_t i = 0; i < names.size(); ++i) {
        std::string path = directory + "/" + names[i];
        if (saved[i].empty()) {
          std::remove(path.c_str());
        } else {
          WriteFile(path, saved[i]);
        }
      }
      std::remove((directory + "/phno2key.tmp").c_str());
      DriverRun reopen = RunDriver("entry-open", directory, FaultPlan{reopenAt, "stop"});
      if (!reopen.killed) {
        EXPECT_EQ(reopen.exitStatus, 0) << reopen.errors;
        return reopenAt - 1;
      }
      ExpectSound(
          directory, run,
          "stop at " + std::to_string(at) + ", reopening stopped at " + std::to_string(reopenAt));
      if (HasFailure()) return reopenAt;
    }
  }

  std::vector<EntryStep> steps = EntryWorkloadSteps();
  static long calls;
};

long EntrySweep::calls = 0;

TEST_F(EntrySweep, AStopAtAnyCallLosesNoConfirmedEntryAndLeavesTheChangeInFlightWholeOrUndone) {
  long hotStops = 0;
  long reopenStops = 0;
  for (long at = 1; at <= calls; ++at) {
    TempDir dir;
    DriverRun run = RunDriver("entry", dir.path(), FaultPlan{at, "stop"});
    ASSERT_TRUE(run.killed) << "call " << at << ": " << run.errors;
    if (JournalHot(dir.path()) && hotStops++ % nestedEvery == 0) {
      reopenStops += StopTheReopening(dir.path(), run, at);
    }
    ExpectSound(dir.path(), run, "stop at call " + std::to_string(at));
    if (HasFailure()) return;
  }
  RecordProperty("stopPoints", static_cast<int>(calls));
  RecordProperty("hotStops", static_cast<int>(hotStops));
  RecordProperty("reopenStops", static_cast<int>(reopenStops));
  std::printf("entry sweep: %ld stop points, %ld left the journal hot, %ld stops of reopenings\n",
              calls, hotStops, reopenStops);
  EXPECT_GT(hotStops, 0) << "no stop left a hot journal";
}

struct FailureMode {
  const char* mode;
  int error;
};

class EntryFailureSweep : public EntrySweep, public ::testing::WithParamInterface<FailureMode> {};

TEST_P(EntryFailureSweep, AFailingCallEndsTheRunWithTheFileSystemMessageAndTheReopeningIsSound) {
  const FailureMode& failure = GetParam();
  for (long at = 1; at <= calls; ++at) {
    TempDir dir;
    DriverRun run = RunDriver("entry", dir.path(), FaultPlan{at, failure.mode});
    std::string where = std::string(failure.mode) + " at call " + std::to_string(at);
    ASSERT_EQ(run.exitStatus, 2) << where << ": " << run.errors;
    EXPECT_EQ(run.errors.rfind("phonedb: ", 0), 0u) << where << ": " << run.errors;
    EXPECT_NE(run.errors.find(std::strerror(failure.error)), std::string::npos)
        << where << ": " << run.errors;
    ExpectSound(dir.path(), run, where);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, EntryFailureSweep,
                         ::testing::Values(FailureMode{"enospc", ENOSPC}, FailureMode{"eio", EIO}),
                         [](const auto& param) { return std::string(param.param.mode); });

}  // namespace
}  // namespace phonedb::testing
