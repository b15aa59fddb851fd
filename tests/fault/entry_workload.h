// The entry-level workload of the fault sweep: the program's own entry write and purge
// (WriteEntry, PurgeEntry) with the phone-number index, from an empty directory. The first
// step is the first start (OpenSession creates the store and defines the entries' table); then
// entries with telephone numbers, many of them shared, are written in a shuffled order (an
// entry takes a leaf of its own or shares it with one other, so the writes split leaves, grow
// the root and extend the file), some are replaced with other numbers, all are purged in
// another order (merging, sharing and shrinking the root back to a leaf) and a few written
// again.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "entry/entry_session.h"
#include "fault/fault_workload.h"
#include "form/console_store_diagnostics.h"
#include "platform/screen_buffer.h"

namespace phonedb::testing {

// What an entry of the workload holds: its name (field 1) and its four telephone numbers
// (phone lines 1 to 3, fax), ten digits or empty.
struct EntryValue {
  std::string name;
  std::array<std::string, 4> numbers;
  bool operator==(const EntryValue&) const = default;
};

struct EntryStep {
  enum Kind { open, write, purge };
  Kind kind = open;
  std::string key;   // upper case, as stored (without its blank fill)
  EntryValue value;  // write
};

std::vector<EntryStep> EntryWorkloadSteps();

// The stored entries as the steps leave them, by key.
using EntryModel = std::map<std::string, EntryValue>;
void ApplyStep(const EntryStep& step, EntryModel& model);

// An entry session in `directory` with the shipped configuration read, its store's lines on
// a screen model, and the entry the steps fill; nothing opened yet.
class EntryProgram {
 public:
  explicit EntryProgram(const std::string& directory);
  EntrySession& session() { return session_; }
  EntryFields& entry() { return entry_; }

 private:
  struct FixedDate : Clock {
    SystemDate Today() override { return {"12", "23", "2026"}; }
  };
  ScreenBuffer screen_;
  ConsoleStoreDiagnostics storeLines_{screen_};
  FixedDate clock_;
  EntrySession session_;
  EntryFields entry_;
};

// What the store holds, read through the program's own entry reads.
EntryModel StoredEntries(EntrySession& session);

void RunEntryWorkload(const std::string& directory, Progress& progress);
// One step: opens the session (undoing a change left in flight and rebuilding the index).
void RunEntryOpen(const std::string& directory, Progress& progress);

}  // namespace phonedb::testing
