// Writing an entry: checks that it fits the entry image, packs it, brings the phone-number
// index up to date, stamps the entry date and stores it. In two steps, so that a screen can
// show the checks' messages before the entry is stored and dated: PrepareWrite, then
// StorePreparedWrite; WriteEntry runs both.
#pragma once

#include <string>
#include <vector>

#include "entry/configuration.h"
#include "entry/entry_outcome.h"
#include "entry/entry_session.h"
#include "entry/pack_entry.h"

namespace phonedb {

// An entry checked and packed, not yet stored.
struct PreparedWrite {
  std::string key;  // the upper-cased key of field 0
  bool existed = false;
  std::string oldImage;  // the image stored under the key, when one is
  PackedEntry packed;
  // The messages to show, each with the bell: the street-type warning, then a refusal.
  std::vector<EntryCheck> messages;
  bool refused = false;  // a check refused the entry; it is not to be stored
};

// Upper-cases the key of field 0, looks up what is stored under it and packs the entry with
// the checks of PackEntry. Field changes that stay, also after a refusal for those made
// before it: the key in upper case, building number and apartment reduced to their digits,
// telephone numbers in display form, field 19 the key. Empties the index's look-up memory.
[[nodiscard]] PreparedWrite PrepareWrite(EntrySession& session, EntryFields& entry);

// Stores a write PrepareWrite did not refuse under its key, replacing an entry with that
// key: fields 30..33 become the date stamped. The store write and the index change are one
// change of the store (BeginChange to CommitChange): a stop of the program anywhere in it
// leaves, after the next opening (OpenSession), all of it or none. kOk when written, or the
// store's status (store and index then unchanged).
[[nodiscard]] StoreStatus StorePreparedWrite(EntrySession& session, EntryFields& entry,
                                             const PreparedWrite& prepared);

// Both steps: the outcome's messages are PrepareWrite's; its status kNotDone for a refusal
// (store and index unchanged), else StorePreparedWrite's told as an EntryStatus, with the
// store's own answer beside it.
[[nodiscard]] EntryOutcome WriteEntry(EntrySession& session, EntryFields& entry);

}  // namespace phonedb
