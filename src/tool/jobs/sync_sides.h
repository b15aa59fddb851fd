// The two sides the sync keeps in step, as it finds them: the stored entries with their
// images, and the card files of the vdir with their bytes; and what it asks of a pair.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "entry/configuration.h"
#include "entry/entry_session.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/vcard.h"

namespace phonedb {

struct StoredEntry {
  EntryFields entry;  // as FetchEntry reads it, field 0 the key
  std::string image;  // the stored image (entry_image.h)
  std::string hash;   // SyncHash of the image
};
using StoredSide = std::map<std::string, StoredEntry>;  // by the stored 10-byte key

struct CardFile {
  std::string bytes;
  std::string hash;  // SyncHash of the bytes
};
using VdirSide = std::map<std::string, CardFile>;  // by file name

// Every stored entry of the open store. kOk, or the store's status when it cannot be read.
[[nodiscard]] StoreStatus ReadStoredSide(EntrySession& session, StoredSide& side);

// The stored entry under `key` as it is now (after a write). False when there is none.
[[nodiscard]] bool ReadStoredEntry(EntrySession& session, const std::string& key,
                                   StoredEntry& stored);

// Every card file of `vdir`: the regular files whose name ends in ".vcf" and does not start
// with ".". Answers the empty text, or what failed in words.
std::string ReadVdirSide(const std::string& vdir, VdirSide& side);

// The one card a file holds; nothing when it holds none, more than one, or one with a
// problem (each in `problems`).
std::optional<VCard> CardOfFile(std::string_view bytes, std::vector<std::string>& problems);

// The UID of a card, unescaped; empty when it has none.
std::string UidOf(const VCard& card);

// The file name of a card with `uid`: the UID with every character but letters, digits, "-"
// and "_" as "_", "card" when nothing is left, then ".vcf"; "-2", "-3", ... before ".vcf" while
// `taken` answers true for the name.
std::string CardFileName(std::string_view uid,
                         const std::function<bool(const std::string&)>& taken);

// The image the card's entry would be stored with under `key` (without its date bytes);
// nothing when the import would refuse it.
std::optional<std::string> ImageOfCard(const VCard& card, const std::string& key,
                                       const FieldTable& fields);

// Whether the stored entry and the card hold the same: the card's entry would be stored as
// the entry is (the date aside).
bool InStep(const StoredEntry& stored, const VCard& card, const FieldTable& fields);

// What a first meeting of an entry and a card pairs them by: the UID of the entry's own card
// (SyncCardOfEntry), its key (a card's X-PHONEDB-KEY) and, when neither pairs them, the
// names with the first telephone number: "SMITH|ANNA|4165551234" from the last and first
// names (trimmed, upper case) and the digits of the first number of lines 1 to 3 and fax.
std::string OwnUidOf(const StoredEntry& stored, const FieldTable& fields);
std::string NameMatchOf(const EntryTexts& texts);

}  // namespace phonedb
