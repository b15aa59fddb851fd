// The output of one entry's listing (entry_listing.h) to the printer or the screen with the
// fall-back from a failing printer to the screen.
#pragma once

#include <string>
#include <vector>

#include "entry/entry_listing.h"
#include "form/screen_session.h"

namespace phonedb {

// The state of one run of the listing; a new run starts from a fresh one.
struct PrintRun {
  bool printOnScreen = false;  // set for the rest of the run once the printer failed
  std::string quitKey;         // last key typed at a prompt, upper-cased
  bool anyListed = false;
  bool lineEndPending = false;  // "Searching for records..." still waits for its line end
  std::vector<std::string> listingChunks;
};

// Sends the chunks to the printer, or shows them on the screen once the printer has failed:
// a failed send writes "Check the printer." and "Printing on CRT...", and the rest of the
// entry, from the failed chunk on, goes to the screen after a prompt. On the screen every
// entry is preceded by the prompt; "X" at a prompt sets run.quitKey and returns at once.
void OutputListing(ScreenSession& screen, PrintRun& run);

}  // namespace phonedb
