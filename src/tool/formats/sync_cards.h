// The mapping between entries and cards as the sync uses it, in one place: the card the
// export writes for an entry, the entry the import reads from a card, and which properties of
// a card the entry holds (those the sync replaces when the entry changes; card_merge.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "entry/configuration.h"
#include "tool/formats/fit_entry.h"
#include "tool/formats/incoming_entry.h"
#include "tool/formats/vcard.h"

namespace phonedb {

// The digits of `text`, in their order: a number field's value as the sync compares it.
std::string Digits(const std::string& text);

// The card of a stored entry (field 0 its key), as export --format vcard writes it.
VCard SyncCardOfEntry(const EntryFields& entry, const FieldTable& fields);

// The entry a card holds, as import reads it; what it has no field for is in leftOut.
IncomingEntry SyncEntryOfCard(const VCard& card, const FieldTable& fields);

// The entry a card holds fitted as the import fits it (fit_entry.h, not strict): what the
// sync writes for the card. The key is the card's X-PHONEDB-KEY, blank for others.
FittedEntry SyncFitCard(const VCard& card, const FieldTable& fields);

// Whether the entry fitted from a card (`fitted`, SyncFitCard of that card) holds the
// card's property `property` in a field of its own, the `occurrence`-th (from 0) of its name
// in the card: the names, the first address and note, the telephone numbers it took into a
// number field, the entry date and the X-PHONEDB- properties. What goes into MISC
// (MiscPieceOf) and whatever the entry has no field for are not held.
bool EntryHoldsProperty(const VCardProperty& property, int occurrence, const FittedEntry& fitted,
                        const FieldTable& fields);

// The piece of MISC the import makes of `property` when no field takes it: an EMAIL's
// address, a TEL's label and number ("cell +47 912 34 567"), an ORG, TITLE or ROLE's text.
// Empty for every other property.
std::string MiscPieceOf(const VCardProperty& property, const FieldTable& fields);

// MISC's pieces, as the import joins them with "; ".
std::vector<std::string> MiscPieces(std::string_view misc);

}  // namespace phonedb
