// Where the store writes its diagnostic lines: a block size it does not know at opening, a
// working-memory range outside the memory just before the program ends. The program shows
// them on its screen (form/console_store_diagnostics.h); a store given none writes them to
// standard error.
#pragma once

#include <string>
#include <vector>

namespace phonedb {

// How the items of a line are laid out: each at the start of the next print zone, or one
// straight after the other.
enum class LineLayout { kZoned, kJoined };

class StoreDiagnostics {
 public:
  virtual ~StoreDiagnostics() = default;
  // Writes one line of `items`, laid out as `layout` says, and ends it.
  virtual void WriteLine(const std::vector<std::string>& items, LineLayout layout) = 0;
};

// Writes each line to standard error, zoned items separated by one blank.
StoreDiagnostics& StandardErrorDiagnostics();

}  // namespace phonedb
