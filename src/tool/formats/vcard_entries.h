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
//   MISC                             EMAIL and TEL for the e-mail addresses and numbers
//                                    that lead it (as the import puts them there:
//                                    "anna@example.org; cell +47 912 34 567; ..."), NOTE
//                                    for the rest, from the first other piece on
//   the entry date                   REV (YYYY-MM-DD)
//
// Only fields that are not blank are written. Reading takes these back, and from cards
// other programs wrote: FN alone split into first and last name (a company's card, whose FN
// is its ORG or which has no FN, gets the organisation as its LAST NAME), the street of ADR
// split into a leading building number and the street name, each TEL as a number of the kind
// its types say (FAX, CELL, PAGER, WORK, HOME, MAIN, in that order; else another type word
// or Apple's X-ABLabel of its item group, "_$!<Mobile>!$_" as "mobile"), each EMAIL, ORG
// (components joined by ", "), TITLE, ROLE and NOTE as a piece of MISC, UID as what finds the
// card again at the next import (for cards the tool did not write). fit_entry.h decides where
// the numbers go and what MISC holds.
#pragma once

#include "entry/configuration.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/fit_entry.h"
#include "tool/formats/incoming_entry.h"
#include "tool/formats/vcard.h"

namespace phonedb {

// The card of an entry's texts (TextsOfEntry).
VCard CardOfEntry(const EntryTexts& texts);

// The entry a card holds, for a table of `fieldCount` fields, before it is fitted; properties
// it has no place for are named in leftOut, values the reader could not read in problems.
IncomingEntry EntryOfCard(const VCard& card, size_t fieldCount);
// EntryOfCard into `incoming`, whatever it held: an import of many cards reuses one entry's
// room.
void EntryOfCardInto(const VCard& card, size_t fieldCount, IncomingEntry& incoming);

// The card as the entry an import writes: EntryOfCard fitted by FitEntry, with every report
// (and with `strict`, every refusal). The key is the card's X-PHONEDB-KEY, blank for others.
FittedEntry CardToEntry(const VCard& card, const FieldTable& fields, bool strict);

}  // namespace phonedb
