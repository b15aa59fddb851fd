#include "output/print_entries.h"

#include "entry/entry_image.h"
#include "entry/entry_listing.h"
#include "entry/entry_operations.h"
#include "entry/stored_entries.h"
#include "output/listing.h"

namespace phonedb {

namespace {

void EndLineIfPending(Console& console, PrintRun& run) {
  if (run.lineEndPending) console.NewLine();
  run.lineEndPending = false;
}

// Lists one entry; answers false when the user quit at a prompt. The null key sorts before
// every key that can be typed; an entry stored under it is listed first, under a name of its
// own.
bool ListEntry(ScreenSession& screen, PrintRun& run, EntryFields& entry, const std::string& key,
               const std::string& record) {
  TakeStoredEntry(screen.entries.fields, entry, key, record);
  entry[kKeyField] = key == kNullKey ? "The null key" : key;
  run.listingChunks = BuildListing(screen.entries.fields, entry);
  EndLineIfPending(screen.console, run);
  OutputListing(screen, run);
  if (run.quitKey == "X") return false;
  run.anyListed = true;
  return true;
}

void SendFormFeed(ScreenSession& screen) {
  // The fall-back no longer applies here; a failure is only reported.
  if (!screen.printer.Send("\f")) screen.console.WriteLine("Check the printer.");
}

void ShowClosingMessage(ScreenSession& screen, PrintRun& run, StoreStatus status) {
  Console& console = screen.console;
  EndLineIfPending(console, run);
  if (run.anyListed && !run.printOnScreen) SendFormFeed(screen);
  if (status == StoreStatus::kOk) {
    console.WriteLine(run.anyListed ? "All records printed." : "No records found");
  } else {
    console.WriteLine(IsSoftwareError(status) ? "READNEXT SOFTWARE FAILURE" : "Readnext failure");
  }
}

// The editor opens on an empty form after a run, whichever way it ended.
void ResetEntry(ScreenSession& screen) {
  screen.entry = BlankEntry(screen.entries.fields);
}

}  // namespace

void PrintAllEntries(ScreenSession& screen) {
  Console& console = screen.console;
  console.Clear();
  console.Locate(1, 1);
  console.Write("Searching for records...");
  PrintRun run;
  screen.printer.Open();

  run.lineEndPending = true;
  EntryFields entry = BlankEntry(screen.entries.fields);
  StoredWalkEnd walk = WalkStoredRecords(screen.entries.store, screen.entries.config.tableNumber,
                                         [&](const std::string& key, const std::string& record) {
                                           return ListEntry(screen, run, entry, key, record);
                                         });
  const bool quit = walk.stopped;
  if (!quit && walk.failedAtFirstRead) {
    EndLineIfPending(console, run);
    console.WriteLine(IsSoftwareError(walk.status) ? "READ SOFTWARE FAILURE" : "Read failure");
  } else if (!quit) {
    ShowClosingMessage(screen, run, walk.status);
  }
  ResetEntry(screen);
  if (!quit) {
    console.Write("Hit any key to continue >");
    screen.keyboard.WaitKey();
  }
  screen.printer.Close();
}

}  // namespace phonedb
