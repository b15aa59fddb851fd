// The shape every stop-point sweep shares. A sweep runs one fault workload once whole, to count
// its file-changing calls, then once for every call N: stopped just before call N (SIGKILL),
// or with call N and every later one failing. After each run the sweep's own ExpectSound
// opens the files again and checks them against the steps the run finished. For every
// nestedEvery-th stop that left the journal hot, the reopening is itself stopped at each of
// its calls in turn, from the files as the first stop left them, and must end the same way.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault/fault_run.h"
#include "support/named_case.h"

namespace phonedb::testing {

// A failing call: its name is the shim's mode (enospc, eio, efbig), with the error it gives.
struct FailureMode : NamedCase {
  int error;
};

class FaultSweep : public ::testing::Test {
 protected:
  // `workload` is the driver's workload of `stepCount` steps; `reopenWorkload` the driver's
  // workload that only opens the files again; `files` the files a stop leaves that the
  // reopening may change.
  FaultSweep(std::string workload, std::string reopenWorkload, int stepCount,
             std::vector<std::string> files);

  void SetUp() override;

  // Puts what the workload starts from into the empty `directory`, before every run of it;
  // nothing by default (the workloads start from an empty directory).
  virtual void Prepare(const std::string& /*directory*/) {}

  // Checks the files of `directory` that `run` left; `where` names the stop in messages.
  virtual void ExpectSound(const std::string& directory, const DriverRun& run,
                           const std::string& where) = 0;

  // Stops the workload at every call and checks each stop; prints and records how many
  // stops there were, how many left the journal hot and how many stops of reopenings.
  void SweepStops();
  // Fails the workload's calls from every N on: each run must end with status 2 and the
  // file-system message naming the error, and leave sound files.
  void SweepFailures(const FailureMode& failure);

  static bool JournalHot(const std::string& directory);

  long calls = 0;  // the whole workload's counted calls
  // SweepStops stops the workload at every this-many-th call (from the first): a sweep whose
  // runs are long under the sanitizers may take every few.
  long stopStride = 1;

 private:
  long StopTheReopening(const std::string& directory, const DriverRun& run, long at);

  std::string workload_;
  std::string reopenWorkload_;
  int stepCount_;
  std::vector<std::string> files_;
};

}  // namespace phonedb::testing
