// Every stored entry in key order, for the jobs that read them all.
#pragma once

#include <functional>

#include "entry/entry_session.h"

namespace phonedb {

// Reads the entries one by one into an entry of its own (an entry under the null key first, when
// there is one), field 0 holding each entry's key, and calls `visit` with it; `visit`
// answers false to stop. 0 when every entry was visited (or the table is not defined);
// the store's status when it fails.
[[nodiscard]] StoreStatus VisitStoredEntries(EntrySession& session,
                                             const std::function<bool(const EntryFields&)>& visit);

}  // namespace phonedb
