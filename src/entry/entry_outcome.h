// What an entry operation answers instead of drawing: a status, and the messages a screen
// shows for it in order. The entry layer shows nothing itself; the editor shows the outcome
// on the form, phonedb-tool reads it as text.
#pragma once

#include <string>
#include <vector>

#include "store/store_status.h"

namespace phonedb {

// How an entry operation ended, as the status line tells it: done ("Written", "Read
// successfully"), not done (no such entry, a refused write, a store that cannot take it) or
// a software error (the store answered that it is damaged or was misused).
enum class EntryStatus { kDone, kNotDone, kSoftwareError };

// The store's status told as an entry operation's: kOk done, a refusal not done, a damaged
// store a software error.
[[nodiscard]] EntryStatus EntryStatusOf(StoreStatus status);

// A check's message, shown on the status line with the bell, and whether the form is drawn
// again after it.
struct EntryCheck {
  std::string text;
  bool redraw = false;
};

struct EntryOutcome {
  EntryStatus status = EntryStatus::kDone;
  // The messages shown before the status's own, each with the bell, in this order.
  std::vector<EntryCheck> messages;
  // What the store answered, for a message that names it; kOk when it was not asked.
  StoreStatus storeAnswer = StoreStatus::kOk;
};

}  // namespace phonedb
