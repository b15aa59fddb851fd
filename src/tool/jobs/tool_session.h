// The program the tool's jobs run in: the entries' configuration, a screen model in place of
// the terminal (the entry operations write the key and their messages there; nobody sees
// them), no keyboard and no printer, and the store of one directory opened under the lock
// the job needs.
#pragma once

#include <memory>
#include <string>

#include "core/program.h"
#include "platform/clock.h"
#include "platform/screen_buffer.h"

namespace phonedb {

// What a job does with the directory's files.
enum class JobAccess {
  kRead,   // shared lock; "database" must exist and is never changed
  kWrite,  // exclusive lock; "database" is created when absent
};

class ToolSession {
 public:
  // A program over `directory` with the shipped configuration and `clock` for the dates.
  ToolSession(const std::string& directory, Clock& clock);
  ~ToolSession();
  ToolSession(const ToolSession&) = delete;
  ToolSession& operator=(const ToolSession&) = delete;

  // Opens the store as `access` asks and answers the empty text; or answers why it cannot be
  // opened, in words for a message: "database is in use by another program", "no database
  // in DIR", or what the store found wrong. While another program holds a lock that
  // conflicts, it tries again for up to `waitSeconds`. The lock is held until the session ends.
  std::string Open(JobAccess access, double waitSeconds = 0);

  // After Open: what the user must hear about a change that a stopped program left
  // unfinished: a writing job undid it (the entries it was writing are not stored), a reading
  // job reads the store as it was before it. Empty when there was none.
  std::string RecoveryNotice() const;

  Program& program() { return *program_; }

 private:
  class NoKeyboard;
  class NoPrinter;

  std::string directory_;
  ScreenBuffer screen_;
  std::unique_ptr<NoKeyboard> keyboard_;
  std::unique_ptr<NoPrinter> printer_;
  std::unique_ptr<Program> program_;
};

}  // namespace phonedb
