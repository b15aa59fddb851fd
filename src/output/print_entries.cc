#include "output/print_entries.h"

#include "entry/entry_image.h"
#include "entry/entry_listing.h"
#include "entry/entry_operations.h"
#include "output/listing.h"

namespace phonedb {

namespace {

void EndLineIfPending(Console& console, PrintRun& run) {
  if (run.lineEndPending) console.NewLine();
  run.lineEndPending = false;
}

// Lists the entries after the one under field 0, in key order; answers the status that
// ended the walk (1 when every entry was listed) or 0 when the user quit at a prompt.
StoreStatus ListFollowingEntries(ScreenSession& screen, PrintRun& run) {
  for (;;) {
    StoreStatus status =
        FetchEntry(screen.entries, screen.entry, ReadMode::kNextKey, screen.entry[kKeyField]);
    if (status != 0) return status;
    run.listingChunks = BuildListing(screen.entries.fields, screen.entry);
    EndLineIfPending(screen.console, run);
    OutputListing(screen, run);
    if (run.quitKey == "X") return 0;
    run.anyListed = true;
  }
}

void SendFormFeed(ScreenSession& screen) {
  // The fall-back no longer applies here; a failure is only reported.
  if (!screen.printer.Send("\f")) screen.console.WriteLine("Check the printer.");
}

void ShowClosingMessage(ScreenSession& screen, PrintRun& run, StoreStatus status) {
  Console& console = screen.console;
  EndLineIfPending(console, run);
  if (run.anyListed && !run.printOnScreen) SendFormFeed(screen);
  if (status == 1) {
    console.WriteLine(run.anyListed ? "All records printed." : "No records found");
  } else {
    console.WriteLine(status < 0 ? "READNEXT SOFTWARE FAILURE" : "Readnext failure");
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

  // The null key sorts before every key that can be typed; an entry stored under it is
  // listed first, under a name of its own.
  const std::string nullKey(kNullKey);
  screen.entry[0] = nullKey;
  StoreStatus status =
      FetchEntry(screen.entries, screen.entry, ReadMode::kByKey, screen.entry[kKeyField]);
  run.lineEndPending = true;
  bool quit = false;
  if (status == 0) {
    run.anyListed = true;
    screen.entry[0] = "The null key";
    run.listingChunks = BuildListing(screen.entries.fields, screen.entry);
    screen.entry[0] = nullKey;
    EndLineIfPending(console, run);
    OutputListing(screen, run);
    quit = run.quitKey == "X";
  }
  if (!quit && status != 0 && status != 1) {
    EndLineIfPending(console, run);
    console.WriteLine(status < 0 ? "READ SOFTWARE FAILURE" : "Read failure");
  } else if (!quit) {
    status = ListFollowingEntries(screen, run);
    quit = run.quitKey == "X";
    if (!quit) ShowClosingMessage(screen, run, status);
  }
  ResetEntry(screen);
  if (!quit) {
    console.Write("Hit any key to continue >");
    screen.keyboard.WaitKey();
  }
  screen.printer.Close();
}

}  // namespace phonedb
