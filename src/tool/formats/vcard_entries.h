// Entries as vCards, and vCards as entries.
//
//   entry field                      vCard 3.0 property
//   KEY                              X-PHONEDB-KEY, and UID "phonedb-" + key
//   LAST, FIRST, 2ND, THIRD NAME     N (family; given; additional "2nd,third")
//                                    and FN (first 2nd third last)
//   BUILDING NO, STREET 1ST NAME,    ADR;TYPE=HOME (post box empty; extended "Apt " + APT;
//   STREET 2ND NAME, APT, CITY,      street "building name type"; CITY; PROVINCE; POSTAL
//   PROVINCE, POSTAL CODE, COUNTRY   CODE; COUNTRY), and each of building, street name,
//                                    street type, apartment in X-PHONEDB-BUILDING,
//                                    -STREET, -STREET-TYPE, -APT so they come back apart
//   POST OFFICE'S CITY, METRO AREA   X-PHONEDB-POST-OFFICE-CITY, X-PHONEDB-METRO-AREA
//   PHONE LINE 1, 2, 3, FAX          TEL;TYPE=HOME,VOICE / WORK,VOICE / CELL,VOICE / FAX
//   ASSOCIATED KEY n                 X-PHONEDB-ASSOCIATED-KEY-n (n = 1..9)
//   MISC                             NOTE
//   the entry date                   REV (YYYY-MM-DD)
//
// Only fields that are not blank are written. Reading takes these back, and from cards
// other programs wrote: FN alone split into first and last name, the street of ADR split
// into a leading building number and the street name, a TEL by its types (FAX; CELL line 3;
// WORK line 2; HOME or none the first free line) in the form ImportedNumber gives it.
#pragma once

#include "tool/formats/entry_texts.h"
#include "tool/formats/incoming_entry.h"
#include "tool/formats/vcard.h"

namespace phonedb {

// The card of an entry's texts (TextsOfEntry).
VCard CardOfEntry(const EntryTexts& texts);

// The entry a card holds, for a table of `fieldCount` fields; properties it has no field for
// are named in leftOut.
IncomingEntry EntryOfCard(const VCard& card, size_t fieldCount);

}  // namespace phonedb
