// The power-cut test. The entry workload (the program's own entry write and purge with the
// phone-number index, from an empty directory and its first start) runs once under the
// power-cut recorder, which logs every file-changing call. From the log, the states a power
// cut before each call could leave are built (power_cut_log.h: every call flushed before the
// cut, and of the calls not yet flushed none, all, or random subsets), each is opened as the
// program opens it (OpenSession: a hot journal played back, the index rebuilt) and checked:
// the store checker finds the table sound, the index holds exactly the stored entries'
// numbers, every step confirmed before the cut is there and the step in flight whole or not
// at all. A state that fails the first two or holds a mixture is torn; one that misses a
// confirmed step has lost it. Both must be 0, in the build that flushes (the default).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "entry/index_check.h"
#include "entry/open_session.h"
#include "fault/entry_workload.h"
#include "fault/power_cut_log.h"
#include "platform/flush.h"
#include "store/store_checker.h"
#include "support/fakes.h"

namespace phonedb::testing {
namespace {

// Random subsets of the unflushed calls tried at each cut, beside none and all of them.
constexpr int kRandomStatesPerCut = 4;

// Runs `workload` of the fault driver in `directory` under the recorder, logging to `log`.
bool Record(const std::string& workload, const std::string& directory, const std::string& log) {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    int progress = ::open("/dev/null", O_WRONLY);
    ::setenv("LD_PRELOAD", PHONEDB_POWER_CUT_RECORDER, 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0", 1);
    ::setenv("PHONEDB_RECORD", log.c_str(), 1);
    ::setenv("PHONEDB_RECORD_DIR", directory.c_str(), 1);
    std::string fd = std::to_string(progress);
    ::execl(PHONEDB_FAULT_DRIVER, PHONEDB_FAULT_DRIVER, workload.c_str(), directory.c_str(),
            fd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PutState(const std::string& directory, const DirectoryState& state) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::filesystem::remove(entry.path());
  }
  for (const auto& [name, bytes] : state) WriteFile(directory + "/" + name, bytes);
}

class PowerCutSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    // The states are rebuilt and reopened in memory: flushes there cost nothing.
    if (std::filesystem::is_directory("/dev/shm")) ::setenv("TMPDIR", "/dev/shm", 1);
  }

  EntryModel ModelAfter(int stepCount) const {
    EntryModel model;
    for (int i = 0; i < stepCount && i < static_cast<int>(steps.size()); ++i) {
      ApplyStep(steps[static_cast<size_t>(i)], model);
    }
    return model;
  }

  enum class Outcome { kSound, kTorn, kLost };

  // Opens the state in `directory` and checks it against the steps confirmed before the cut.
  Outcome Check(const std::string& directory, int finished, int begun, std::string& why) {
    EntryProgram reopened(directory);
    EntrySession& session = reopened.session();
    std::string problem;
    if (OpenSession(session, &problem) != StoreStatus::kOk) {
      why = "the session did not open: " + problem;
      return Outcome::kTorn;
    }
    StoreCheckReport report = CheckTable(session.store, session.config.tableNumber);
    std::vector<std::string> problems;
    StoreStatus indexStatus =
        CheckIndex(session.store, session.index, session.config.tableNumber, problems);
    EntryModel stored = StoredEntries(session);
    session.store.CloseFile();
    if (!report.Sound()) {
      why = "the store checker: " + report.Text();
      return Outcome::kTorn;
    }
    if (indexStatus != StoreStatus::kOk || !problems.empty()) {
      why = "the index is out of step";
      return Outcome::kTorn;
    }
    int confirmed = finished + 1;
    if (stored == ModelAfter(confirmed)) return Outcome::kSound;
    if (begun > finished && stored == ModelAfter(confirmed + 1)) return Outcome::kSound;
    for (int earlier = confirmed - 1; earlier >= 0; --earlier) {
      if (stored == ModelAfter(earlier)) {
        why = "holds the entries of " + std::to_string(earlier) + " steps, " +
              std::to_string(confirmed) + " were confirmed";
        return Outcome::kLost;
      }
    }
    why = "holds entries of different steps mixed";
    return Outcome::kTorn;
  }

  std::vector<EntryStep> steps = EntryWorkloadSteps();
};

TEST_F(PowerCutSweep, APowerCutAtAnyCallTearsNothingAndLosesNoConfirmedEntry) {
  if (!kFlushByDefault) {
    GTEST_SKIP() << "built with PHONEDB_SYNC=OFF: changes are not flushed, so a power cut may "
                    "lose or tear them";
  }
  TempDir recorded;
  TempDir logs;
  TempDir state;
  const std::string log = logs.File("calls");
  ASSERT_TRUE(Record("entry", recorded.path(), log));
  PowerCutStates states(ReadPowerCutLog(log));
  ASSERT_GT(states.CallCount(), 0u) << "the recorder logged nothing: is it preloaded?";
  ASSERT_EQ(states.FinishedBefore(states.CallCount()), static_cast<int>(steps.size()) - 1);

  std::mt19937 random(2121);
  std::set<size_t> seen;
  long checked = 0, torn = 0, lost = 0, hot = 0;
  for (size_t cut = 0; cut <= states.CallCount(); ++cut) {
    std::vector<PowerCutStates::Keep> keeps = {PowerCutStates::Keep::kNone,
                                               PowerCutStates::Keep::kAll};
    keeps.insert(keeps.end(), kRandomStatesPerCut, PowerCutStates::Keep::kRandom);
    for (PowerCutStates::Keep keep : keeps) {
      DirectoryState files = states.StateAt(cut, keep, random);
      int finished = states.FinishedBefore(cut);
      std::string key = std::to_string(finished) + "\n";
      for (const auto& [name, bytes] : files) key += name + "\n" + bytes + "\n";
      if (!seen.insert(std::hash<std::string>{}(key)).second) continue;
      PutState(state.path(), files);
      hot += files.count("database-journal") > 0 &&
             files["database-journal"].substr(0, 8) == "PHDBJNL1";
      std::string why;
      Outcome outcome = Check(state.path(), finished, states.BegunBefore(cut), why);
      ++checked;
      if (outcome == Outcome::kSound) continue;
      (outcome == Outcome::kTorn ? torn : lost) += 1;
      ADD_FAILURE() << "cut before call " << cut << " of " << states.CallCount() << ": " << why;
      if (torn + lost >= 10) return;
    }
  }
  RecordProperty("calls", static_cast<int>(states.CallCount()));
  RecordProperty("states", static_cast<int>(checked));
  RecordProperty("hotStates", static_cast<int>(hot));
  std::printf(
      "power-cut sweep: %zu calls, %ld distinct states (%ld with a hot journal): %ld torn, "
      "%ld lost a confirmed change\n",
      states.CallCount(), checked, hot, torn, lost);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(lost, 0);
  EXPECT_GT(hot, 0) << "no state had a hot journal";
}

}  // namespace
}  // namespace phonedb::testing
