#include "tool/jobs/tool_session.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "entry/configuration_table.h"
#include "entry/open_session.h"
#include "platform/fatal.h"

namespace phonedb {

ToolSession::ToolSession(const std::string& directory, Clock& clock)
    : entries_(storeDiagnostics_, clock, directory) {
  CheckResult<> loaded =
      LoadConfiguration(ShippedConfigurationItems(), entries_.config, entries_.fields);
  if (!loaded.Passed()) FatalError("unusable configuration table: " + loaded.Reason());
}

CheckResult<> ToolSession::Open(JobAccess access, double waitSeconds) {
  const std::string database = entries_.PathOf("database");
  struct stat info;
  if (access == JobAccess::kRead) {
    // A job that only reads leaves a directory without a store as it found it; an empty
    // file is what a store looks like before its first opening wrote the directory block.
    if (::stat(database.c_str(), &info) != 0 || info.st_size == 0) {
      return CheckResult<>::Refuse("no database in " + entries_.directory);
    }
  } else if (::stat(entries_.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return CheckResult<>::Refuse("no directory " + entries_.directory);
  }
  // The lock is tried without blocking, often enough to slip in between readers that follow
  // one another.
  constexpr auto kRetry = std::chrono::milliseconds(10);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  const StoreLock lock = access == JobAccess::kRead ? StoreLock::kShared : StoreLock::kExclusive;
  for (;;) {
    std::string problem;
    StoreStatus status = OpenSession(entries_, &problem, lock);
    if (status == StoreStatus::kOk) return CheckResult<>::Pass();
    if (entries_.store.FileCounts().opens != 0) {
      return CheckResult<>::Refuse("database in " + entries_.directory +
                                   " cannot be used: " + problem);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return CheckResult<>::Refuse("database is in use by another program");
    }
    std::this_thread::sleep_for(kRetry);
  }
}

std::string ToolSession::RecoveryNotice() {
  if (entries_.store.ReadsAsBeforeChange()) {
    return "a change that a stopped program left unfinished is not shown: the store is read as "
           "it was before it (the next phonedb, import or rebuild-index undoes it)";
  }
  if (!entries_.store.RecoveredAtOpen()) return "";
  return "a change that a stopped program left unfinished was undone: the entries it was "
         "writing (of an import, every one of them) are not stored";
}

}  // namespace phonedb
