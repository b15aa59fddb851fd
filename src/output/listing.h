// The listing of one entry for the printer or the screen, and its output with the fall-back
// from a failing printer to the screen.
#pragma once

#include <string>
#include <vector>

#include "core/program.h"

namespace phonedb {

inline constexpr size_t kMaxChunkLength = 255;

// The state of one run of the listing; a new run starts from a fresh one.
struct PrintRun {
  bool printOnScreen = false;  // set for the rest of the run once the printer failed
  std::string quitKey;         // last key typed at a prompt, upper-cased
  bool anyListed = false;
  bool lineEndPending = false;  // "Searching for records..." still waits for its line end
  std::vector<std::string> listingChunks;
};

// The listing of `entry`: one piece per field of the table ("CAPTION = value" and a carriage
// return; the key untrimmed, every other field trimmed and left out when blank), packed into
// chunks of at most 255 characters, then a chunk of one carriage return.
std::vector<std::string> BuildListing(const FieldTable& fields, const EntryFields& entry);

// Sends the chunks to the printer, or shows them on the screen once the printer has failed:
// a failed send writes "Check the printer." and "Printing on CRT...", and the rest of the
// entry, from the failed chunk on, goes to the screen after a prompt. On the screen every
// entry is preceded by the prompt; "X" at a prompt sets run.quitKey and returns at once.
void OutputListing(Program& program, PrintRun& run);

}  // namespace phonedb
