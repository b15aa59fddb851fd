// The session the tool's jobs run in: an entry session over one directory with the shipped
// configuration, its store opened under the lock the job needs. No screen, keyboard or
// printer: the entry operations answer their outcomes, and the jobs write them as text.
#pragma once

#include <string>
#include <vector>

#include "entry/check_result.h"
#include "entry/entry_session.h"
#include "platform/clock.h"
#include "store/store_diagnostics.h"

namespace phonedb {

// What a job does with the directory's files.
enum class JobAccess {
  kRead,   // shared lock; "database" must exist and is never changed
  kWrite,  // exclusive lock; "database" is created when absent
};

class ToolSession {
 public:
  // A session over `directory` with the shipped configuration and `clock` for the dates.
  ToolSession(const std::string& directory, Clock& clock);
  ToolSession(const ToolSession&) = delete;
  ToolSession& operator=(const ToolSession&) = delete;

  // Opens the store as `access` asks; or is refused with why it cannot be opened, in words
  // for a message: "database is in use by another program", "no database in DIR", or what
  // the store found wrong. While another program holds a lock that conflicts, it tries again
  // for up to `waitSeconds`. The lock is held until the session ends.
  CheckResult<> Open(JobAccess access, double waitSeconds = 0);

  // After Open: what the user must hear about a change that a stopped program left
  // unfinished: a writing job undid it (the entries it was writing are not stored), a reading
  // job reads the store as it was before it. Empty when there was none.
  std::string RecoveryNotice();

  EntrySession& entries() { return entries_; }

 private:
  // The store's own lines, which phonedb shows on its screen: the jobs say what went wrong
  // in their own messages, so the lines are dropped.
  class DroppedDiagnostics : public StoreDiagnostics {
   public:
    void WriteLine(const std::vector<std::string>& /*items*/, LineLayout /*layout*/) override {}
  };

  DroppedDiagnostics storeDiagnostics_;
  EntrySession entries_;
};

}  // namespace phonedb
