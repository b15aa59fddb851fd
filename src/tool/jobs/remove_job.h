// remove: entries purged from the command line, each as F4 purges it (the store and the
// phone-number index in one change).
#pragma once

#include <ostream>
#include <string>

#include "entry/entry_outcome.h"
#include "entry/entry_session.h"
#include "tool/command_line.h"
#include "tool/jobs/tool_session.h"

namespace phonedb {

// Purges the entry under `key` (upper-cased and blank-filled as the form's KEY is) from the
// open store and the index: kDone when it was purged, kNotDone when no entry has that key
// (nothing changed), kSoftwareError when the store failed.
[[nodiscard]] EntryStatus RemoveStoredEntry(EntrySession& session, const std::string& key);

// Opens the session's store for writing (a directory without a store is reported, and no
// store made) and purges request.keys in turn: "removed SMITH" on `out` for each, "no entry
// with the key X" on `err` for each absent one. 0 when every key was purged, 1 otherwise.
[[nodiscard]] int RunRemove(ToolSession& session, const ToolRequest& request, std::ostream& out,
                            std::ostream& err);

}  // namespace phonedb
