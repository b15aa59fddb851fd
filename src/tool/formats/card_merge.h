// Rewriting a card file from elsewhere when its entry changed: only the properties the entry
// holds in fields of their own (sync_cards.h's EntryHoldsProperty) are replaced; every other
// line of the file (UID, EMAIL, PHOTO, BDAY, unknown X- properties, a second address, ...)
// stays as it was, byte for byte, folding and line ends included, in its order. What the
// entry keeps of such a line in MISC (an e-mail address, a number, the organisation or title:
// sync_cards.h's MiscPieceOf) is not written a second time by the entry's lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "entry/configuration.h"
#include "tool/formats/vcard.h"

namespace phonedb {

// The file `oldFile` with the entry's card `entryCard` (SyncCardOfEntry) in place of the
// properties the entry held: the new lines stand where the first held line stood, or before
// the first ADR, NOTE or TEL the card keeps when that comes sooner (so that a reading of the
// card puts the entry's address, note and numbers first), before END:VCARD when neither is
// there; the card's UID is never replaced, and the new lines end as the file's first line does
// (CR LF or LF). Nothing when the file does not hold exactly one
// card that reads without a problem.
std::optional<std::string> MergeCard(std::string_view oldFile, const VCard& entryCard,
                                     const FieldTable& fields);

}  // namespace phonedb
