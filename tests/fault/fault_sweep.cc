#include "fault/fault_sweep.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "support/fakes.h"

namespace phonedb::testing {

namespace {

constexpr long nestedEvery = 16;

}  // namespace

FaultSweep::FaultSweep(std::string workload, std::string reopenWorkload, int stepCount,
                       std::vector<std::string> files)
    : workload_(std::move(workload)),
      reopenWorkload_(std::move(reopenWorkload)),
      stepCount_(stepCount),
      files_(std::move(files)) {}

void FaultSweep::SetUp() {
  TempDir dir;
  Prepare(dir.path());
  DriverRun whole = RunDriver(workload_, dir.path(), FaultPlan{});
  ASSERT_EQ(whole.exitStatus, 0) << whole.errors;
  ASSERT_EQ(whole.ended, stepCount_ - 1);
  calls = whole.calls;
  ASSERT_GT(calls, 0) << "the shim counted no calls: is it preloaded?";
}

bool FaultSweep::JournalHot(const std::string& directory) {
  return ReadFile(directory + "/database-journal").substr(0, 8) == "PHDBJNL1";
}

void FaultSweep::SweepStops() {
  long hotStops = 0;
  long nestedStops = 0;
  for (long at = 1; at <= calls; at += stopStride) {
    TempDir dir;
    Prepare(dir.path());
    DriverRun run = RunDriver(workload_, dir.path(), FaultPlan{at, "stop"});
    EXPECT_TRUE(run.killed) << "call " << at << ": " << run.errors;
    if (!run.killed) return;
    if (JournalHot(dir.path()) && hotStops++ % nestedEvery == 0) {
      nestedStops += StopTheReopening(dir.path(), run, at);
    }
    ExpectSound(dir.path(), run, "stop at call " + std::to_string(at));
    if (HasFailure()) return;
  }
  const long stops = (calls + stopStride - 1) / stopStride;
  RecordProperty("stopPoints", static_cast<int>(stops));
  RecordProperty("hotStops", static_cast<int>(hotStops));
  RecordProperty("nestedStops", static_cast<int>(nestedStops));
  std::printf("%s sweep: %ld stop points, %ld left the journal hot, %ld stops of reopenings\n",
              workload_.c_str(), stops, hotStops, nestedStops);
  EXPECT_GT(hotStops, 0) << "no stop left a hot journal";
}

void FaultSweep::SweepFailures(const FailureMode& failure) {
  for (long at = 1; at <= calls; ++at) {
    TempDir dir;
    Prepare(dir.path());
    DriverRun run = RunDriver(workload_, dir.path(), FaultPlan{at, failure.name});
    std::string where = std::string(failure.name) + " at call " + std::to_string(at);
    EXPECT_EQ(run.exitStatus, 2) << where << ": " << run.errors;
    EXPECT_EQ(run.errors.rfind("phonedb: ", 0), 0u) << where << ": " << run.errors;
    EXPECT_NE(run.errors.find(std::strerror(failure.error)), std::string::npos)
        << where << ": " << run.errors;
    if (HasFailure()) return;
    ExpectSound(dir.path(), run, where);
    if (HasFailure()) return;
  }
}

long FaultSweep::StopTheReopening(const std::string& directory, const DriverRun& run, long at) {
  std::vector<std::string> saved;
  for (const std::string& name : files_) saved.push_back(ReadFile(directory + "/" + name));
  for (long reopenAt = 1;; ++reopenAt) {
    for (size_t i = 0; i < files_.size(); ++i) {
      std::string path = directory + "/" + files_[i];
      if (saved[i].empty()) {
        std::remove(path.c_str());
      } else {
        WriteFile(path, saved[i]);
      }
    }
    std::remove((directory + "/phno2key.tmp").c_str());
    DriverRun reopen = RunDriver(reopenWorkload_, directory, FaultPlan{reopenAt, "stop"});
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

}  // namespace phonedb::testing
