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
void Report(ScreenSession& screen, EntryStatus status, const Outcome& outcome, bool showEntry) {
  switch (status) {
    case EntryStatus::kDone:
      ReportStatus(screen, outcome.success);
      if (showEntry) ShowAllFields(screen);
      break;
    case EntryStatus::kNotDone:
      ReportStatus(screen, outcome.notSuccessful);
      break;
    case EntryStatus::kSoftwareError:
      ReportStatus(screen, outcome.softwareError);
      break;
  }
}

// A check's message on the status line, then the bell (which holds the screen for a moment);
// the form is redrawn where the check says so, and the cursor goes back to the editor cursor.
void ShowCheck(ScreenSession& screen, const EntryCheck& check) {
  ReportStatus(screen, check.text);
  screen.console.Bell();
  if (check.redraw) ShowAllFields(screen);
}

void ReadWithMode(ScreenSession& screen, ReadMode mode, const Outcome& outcome) {
  ShowStatus(screen, "Searching...");
  EntryStatus status = ReadEntry(screen.entries, screen.entry, mode);
  ShowKey(screen);
  Report(screen, status, outcome, true);
}

// The messages show before the entry is stored and dated, so the form they redraw is the
// entry as checked.
EntryStatus WriteShown(ScreenSession& screen) {
  PreparedWrite prepared = PrepareWrite(screen.entries, screen.entry);
  ShowKey(screen);
  for (const EntryCheck& message : prepared.messages) ShowCheck(screen, message);
  if (prepared.refused) return EntryStatus::kNotDone;
  StoreStatus status = StorePreparedWrite(screen.entries, screen.entry, prepared);
  ShowAllFields(screen);
  return EntryStatusOf(status);
}

}  // namespace

void ReadCommand(ScreenSession& screen) {
  ReadWithMode(screen, ReadMode::kByKey,
               {"Read successfully", "Read not successful", "READ SOFTWARE ERROR"});
}

void ReadNextCommand(ScreenSession& screen) {
  ReadWithMode(screen, ReadMode::kNextKey,
               {"Readnext successful", "Readnext not successful", "READNEXT SOFTWARE ERROR"});
}

void WriteCommand(ScreenSession& screen) {
  ShowStatus(screen, "Writing...");
  Report(screen, WriteShown(screen), {"Written", "Write not successful", "WRITE SOFTWARE ERROR"},
         false);
}

void ClearFieldsCommand(ScreenSession& screen) {
  ShowStatus(screen, "Clearing...");
  ClearEntryFields(screen);
  ShowAllFields(screen);
  ReportStatus(screen, "Fields cleared");
}

void PurgeCommand(ScreenSession& screen) {
  ShowStatus(screen, "Purging...");
  EntryStatus found = LookUpEntry(screen.entries, screen.entry);
  ShowKey(screen);
  if (found != EntryStatus::kDone) {
    Report(screen, found, {"", "No such record.", "READ SOFTWARE ERROR"}, false);
    return;
  }
  EntryStatus purged = PurgeEntry(screen.entries, screen.entry);
  ShowKey(screen);
  Report(screen, purged, {"Record purged.", "Purge not successful", "PURGE SOFTWARE ERROR"}, false);
}

}  // namespace phonedb
