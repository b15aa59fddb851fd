// The mapping between entries and cards as the sync uses it, in one place: the card the
// export writes for an entry, the entry the import reads from a card, and which properties of
// a card the entry holds (those the sync replaces when the entry changes; card_merge.h).
#pragma once

#include "entry/configuration.h"
#include "tool/formats/incoming_entry.h"
#include "tool/formats/vcard.h"

namespace phonedb {

// The card of a stored entry (field 0 its key), as export --format vcard writes it.
VCard SyncCardOfEntry(const EntryFields& entry, const FieldTable& fields);

// The entry a card holds, as import reads it; what it has no field for is in leftOut.
IncomingEntry SyncEntryOfCard(const VCard& card, const FieldTable& fields);

// Whether the entry read from a card (`read`, SyncEntryOfCard of that card) holds the
// card's property `property`, the `occurrence`-th (from 0) of its name in the card: the
// names, the first address and note, the telephone numbers it took, the entry date and the
// X-PHONEDB- properties. UID, e-mail, photo, birthday, other X- properties, a second address
// and whatever else the entry has no field for are not held.
bool EntryHoldsProperty(const VCardProperty& property, int occurrence, const IncomingEntry& read);

}  // namespace phonedb
