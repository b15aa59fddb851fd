// The sync's rule for an entry and its card both changed since the last sync: the newer
// change wins, told by the entry date against the card's REV; when they do not tell (the
// same day, no REV, no date), the store wins. The loser is never dropped: the sync keeps it
// as a copy in the conflict folder beside the vdir.
#pragma once

#include <string>
#include <string_view>

#include "tool/formats/vcard.h"

namespace phonedb {

enum class SyncWinner { kEntry, kCard };

// The entry date of a stored image (entry_image.h's date bytes) as YYYYMMDD, 0 when it has
// none.
int EntryDateOf(std::string_view image);

// The date of the card's REV ("2026-12-25", "20261225T101500Z", ...) as YYYYMMDD, 0 when the
// card has no REV or one without a date.
int RevisionDateOf(const VCard& card);

// Which side wins: the card only when its date is later than the entry's.
SyncWinner NewerSide(int entryDate, int cardDate);

// The conflict folder of a vdir: beside it, its name with ".conflict" after it
// ("/home/anna/contacts" gives "/home/anna/contacts.conflict").
std::string ConflictFolderOf(const std::string& vdir);

}  // namespace phonedb
