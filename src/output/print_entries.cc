#include "output/print_entries.h"

#include "entry/entry_image.h"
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
StoreStatus ListFollowingEntries(Program& program, PrintRun& run) {
  for (;;) {
    StoreStatus status = FetchEntry(program, kReadNextKey, program.entry[kKeyField]);
    if (status != StoreStatus::kOk) return status;
    run.listingChunks = BuildListing(program.fields, program.entry);
    EndLineIfPending(program.console, run);
    OutputListing(program, run);
    if (run.quitKey == "X") return StoreStatus::kOk;
    run.anyListed = true;
  }
}

void SendFormFeed(Program& program) {
  // The fall-back no longer applies here; a failure is only reported.
  if (!program.printer.Send("\f")) program.console.WriteLine("Check the printer.");
}

void ShowClosingMessage(Program& program, PrintRun& run, StoreStatus status) {
  Console& console = program.console;
  EndLineIfPending(console, run);
  if (run.anyListed && !run.printOnScreen) SendFormFeed(program);
  if (status == StoreStatus::kNotFound) {
    console.WriteLine(run.anyListed ? "All records printed." : "No records found");
  } else {
    console.WriteLine(IsSoftwareError(status) ? "READNEXT SOFTWARE FAILURE" : "Readnext failure");
  }
}

// The editor opens on an empty form after a run, whichever way it ended.
void ResetEntry(Program& program) {
  program.entry = BlankEntry(program.fields);
}

}  // namespace

void PrintAllEntries(Program& program) {
  Console& console = program.console;
  console.Clear();
  console.Locate(1, 1);
  console.Write("Searching for records...");
  PrintRun run;
  program.printer.Open();

  // The null key sorts before every key that can be typed; an entry stored under it is
  // listed first, under a name of its own.
  const std::string nullKey(kNullKey);
  program.entry[0] = nullKey;
  StoreStatus status = FetchEntry(program, kReadByKey, program.entry[kKeyField]);
  run.lineEndPending = true;
  bool quit = false;
  if (status == StoreStatus::kOk) {
    run.anyListed = true;
    program.entry[0] = "The null key";
    run.listingChunks = BuildListing(program.fields, program.entry);
    program.entry[0] = nullKey;
    EndLineIfPending(console, run);
    OutputListing(program, run);
    quit = run.quitKey == "X";
  }
  if (!quit && status != StoreStatus::kOk && status != StoreStatus::kNotFound) {
    EndLineIfPending(console, run);
    console.WriteLine(IsSoftwareError(status) ? "READ SOFTWARE FAILURE" : "Read failure");
  } else if (!quit) {
    status = ListFollowingEntries(program, run);
    quit = run.quitKey == "X";
    if (!quit) ShowClosingMessage(program, run, status);
  }
  ResetEntry(program);
  if (!quit) {
    console.Write("Hit any key to continue >");
    program.keyboard.WaitKey();
  }
  program.printer.Close();
}

}  // namespace phonedb
