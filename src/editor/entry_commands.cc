#include "editor/entry_commands.h"

#include "entry/entry_operations.h"
#include "entry/write_entry.h"
#include "form/entry_form.h"

namespace phonedb {

namespace {

struct Outcome {
  const char* success;
  const char* notSuccessful;
  const char* softwareError;
};

// Blanks the progress text, writes the text for `status` and, after a read that found an
// entry, shows every value; the cursor ends at the editor cursor.
void Report(Program& program, StoreStatus status, const Outcome& outcome, bool showEntry) {
  ReportStatus(program, status == StoreStatus::kOk ? outcome.success
                        : IsRefusal(status)        ? outcome.notSuccessful
                                                   : outcome.softwareError);
  if (status == StoreStatus::kOk && showEntry) ShowAllFields(program);
}

void ReadWithMode(Program& program, int readMode, const Outcome& outcome) {
  ShowStatus(program, "Searching...");
  Report(program, ReadEntry(program, readMode), outcome, true);
}

}  // namespace

void ReadCommand(Program& program) {
  ReadWithMode(program, kReadByKey,
               {"Read successfully", "Read not successful", "READ SOFTWARE ERROR"});
}

void ReadNextCommand(Program& program) {
  ReadWithMode(program, kReadNextKey,
               {"Readnext successful", "Readnext not successful", "READNEXT SOFTWARE ERROR"});
}

void WriteCommand(Program& program) {
  ShowStatus(program, "Writing...");
  Report(program, WriteEntry(program), {"Written", "Write not successful", "WRITE SOFTWARE ERROR"},
         false);
}

void ClearFieldsCommand(Program& program) {
  ShowStatus(program, "Clearing...");
  ClearEntryFields(program);
  ShowAllFields(program);
  ReportStatus(program, "Fields cleared");
}

void PurgeCommand(Program& program) {
  ShowStatus(program, "Purging...");
  StoreStatus found = LookUpEntry(program);
  if (found != StoreStatus::kOk) {
    Report(program, found, {"", "No such record.", "READ SOFTWARE ERROR"}, false);
    return;
  }
  Report(program, PurgeEntry(program),
         {"Record purged.", "Purge not successful", "PURGE SOFTWARE ERROR"}, false);
}

}  // namespace phonedb
