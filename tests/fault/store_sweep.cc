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
#include "fault/store_workload.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"
#include "store/store_checker.h"
#include "support/fakes.h"

namespace phonedb::testing {
namespace {

// How often a stop is followed by stops of the playback at the next opening.
constexpr long nestedEvery = 16;

class StoreSweep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempDir dir;
    DriverRun whole = RunDriver("store", dir.path(), FaultPlan{});
    ASSERT_EQ(whole.exitStatus, 0) << whole.errors;
    ASSERT_EQ(whole.ended, static_cast<int>(StoreWorkloadSteps().size()) - 1);
    calls = whole.calls;
    ASSERT_GT(calls, 0) << "the shim counted no calls: is it preloaded?";
  }

  StoreModel ModelAfter(int stepCount) const {
    StoreModel model;
    for (int i = 0; i < stepCount; ++i) ApplyStep(steps[static_cast<size_t>(i)], model);
    return model;
  }

  // What the table holds, read through the store's own interface; nothing when it is not
  // defined.
  static StoreModel Stored(RecordStore& store) {
    if (store.TableDefined(sweepTable) != 0) return std::nullopt;
    std::map<std::string, std::string> entries;
    std::string key(sweepKeyLength, '\0');
    while (store.ReadNextRecord(sweepTable, key) == 0) {
      entries[key] = store.ExtractString(RecordStore::recordAreaAddress, sweepRecordLength);
    }
    return entries;
  }

  // Opens the store the run left and checks it against the steps it finished.
  void ExpectSound(const std::string& directory, const DriverRun& run, const std::string& where) {
    SCOPED_TRACE(where);
    int finished = run.ended + 1;
    StoreModel before = ModelAfter(finished);
    StoreModel after = run.InFlight() >= 0 ? ModelAfter(finished + 1) : before;
    ScreenBuffer screen;
    RecordStore store(screen, directory);
    ASSERT_EQ(store.OpenStore(), 0);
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
    RecordStore again(screen, directory);
    ASSERT_EQ(again.OpenStore(), 0);
    EXPECT_FALSE(again.RecoveredAtOpen()) << "the playback left the journal hot";
  }

  static bool JournalHot(const std::string& directory) {
    return ReadFile(directory + "/database-journal").substr(0, 8) == "PHDBJNL1";
  }

  // Stops the playback of the journal `directory` holds at each of its calls in turn.
  // Answers how many stops it made.
  long StopThePlayback(const std::string& directory, const DriverRun& run, long at) {
    std::string database = ReadFile(directory + "/database");
    std::string journal = ReadFile(directory + "/database-journal");
    for (long replayAt = 1;; ++replayAt) {
      WriteFile(directory + "/database", database);
      WriteFile(directory + "/database-journal", journal);
      DriverRun replay = RunDriver("store-open", directory, FaultPlan{replayAt, "stop"});
      if (!replay.killed) {
        EXPECT_EQ(replay.exitStatus, 0) << replay.errors;
        return replayAt - 1;
      }
      ExpectSound(
          directory, run,
          "stop at " + std::to_string(at) + ", playback stopped at " + std::to_string(replayAt));
      if (HasFailure()) return replayAt;
    }
  }

  std::vector<StoreStep> steps = StoreWorkloadSteps();
  static long calls;
};

long StoreSweep::calls = 0;

TEST_F(StoreSweep, AStopAtAnyCallLosesNoFinishedStepAndLeavesTheOneInFlightWholeOrUndone) {
  long hotStops = 0;
  long playbackStops = 0;
  for (long at = 1; at <= calls; ++at) {
    TempDir dir;
    DriverRun run = RunDriver("store", dir.path(), FaultPlan{at, "stop"});
    ASSERT_TRUE(run.killed) << "call " << at << ": " << run.errors;
    bool hot = JournalHot(dir.path());
    if (hot && hotStops++ % nestedEvery == 0) {
      playbackStops += StopThePlayback(dir.path(), run, at);
    }
    ExpectSound(dir.path(), run, "stop at call " + std::to_string(at));
    if (HasFailure()) return;
  }
  RecordProperty("stopPoints", static_cast<int>(calls));
  RecordProperty("hotStops", static_cast<int>(hotStops));
  RecordProperty("playbackStops", static_cast<int>(playbackStops));
  EXPECT_GT(hotStops, 0) << "no stop left a hot journal";
}

struct FailureMode {
  const char* mode;
  int error;
};

class StoreFailureSweep : public StoreSweep, public ::testing::WithParamInterface<FailureMode> {};

TEST_P(StoreFailureSweep, AFailingCallEndsTheRunWithTheFileSystemMessageAndTheStoreIsSound) {
  const FailureMode& failure = GetParam();
  for (long at = 1; at <= calls; ++at) {
    TempDir dir;
    DriverRun run = RunDriver("store", dir.path(), FaultPlan{at, failure.mode});
    std::string where = std::string(failure.mode) + " at call " + std::to_string(at);
    ASSERT_EQ(run.exitStatus, 2) << where << ": " << run.errors;
    EXPECT_EQ(run.errors.rfind("phonedb: ", 0), 0u) << where << ": " << run.errors;
    EXPECT_NE(run.errors.find(std::strerror(failure.error)), std::string::npos)
        << where << ": " << run.errors;
    ExpectSound(dir.path(), run, where);
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, StoreFailureSweep,
                         ::testing::Values(FailureMode{"enospc", ENOSPC}, FailureMode{"eio", EIO},
                                           FailureMode{"efbig", EFBIG}),
                         [](const auto& param) { return std::string(param.param.mode); });

}  // namespace
}  // namespace phonedb::testing
