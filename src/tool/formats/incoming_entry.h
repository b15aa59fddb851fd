// An entry read from an imported file, before it is fitted into an entry's fields, checked
// and written: the texts that have a field of their own, and what goes into MISC or nowhere.
#pragma once

#include <string>
#include <vector>

#include "tool/formats/entry_texts.h"

namespace phonedb {

// What kind of number a file says a telephone number is; it picks the field the number goes
// to (home: PHONE LINE 1, work: PHONE LINE 2, cell: PHONE LINE 3, fax: FAX, other: the first
// free line).
enum class NumberKind { kHome, kWork, kCell, kFax, kOther };

// A telephone number as the file holds it.
struct IncomingNumber {
  std::string text;  // as written: "+47 912 34 567", "tel:+1-416-555-1234", "(212) 555-0199"
  NumberKind kind = NumberKind::kOther;
  std::string label;  // one lower-case word for MISC: "cell", "work", "fax", "boat"; "tel" for none
  // A number field of the tool's own file: taken as entries hold numbers, any ten digits
  // (F2 stores nine digits with a 0 in front).
  bool ofField = false;
};

// A piece of text that has no field of its own and goes into MISC, in the order of its kind
// (e-mail addresses first, then numbers, organisation and title, notes last).
enum class MiscKind { kEmail, kNumber, kOrganisation, kNote };

struct MiscPiece {
  MiscKind kind = MiscKind::kNote;
  std::string what;  // the file's name of it for messages: "EMAIL", "ORG", "NOTE", "Notes"
  std::string text;  // UTF-8; a note may hold line breaks
};

struct IncomingEntry {
  // By field number; an empty text leaves the field blank. The telephone fields are filled
  // only by files that hold the entry's own fields (the tool's own CSV and vCards); other
  // files give `numbers`.
  EntryTexts texts;
  std::vector<IncomingNumber> numbers;  // in file order
  std::vector<MiscPiece> misc;          // in file order
  std::string where;  // where the file holds it, for messages: "line 4", "card 2 (line 10)"
  // What identifies the card from one import of it to the next when it brings no key: its
  // UID; empty for none.
  std::string uid;
  // What the file gave that an entry has no place for ("PHOTO", "the post office box"),
  // reported and left out.
  std::vector<std::string> leftOut;
  // Values that could not be read, each with its line and property: "line 7: ORG: a
  // quoted-printable value that is not UTF-8". The value is left out; the entry is written.
  std::vector<std::string> problems;
};

// Makes `incoming` as a new entry of `fieldCount` blank texts, its strings and lists keeping
// their room. Every member of IncomingEntry is cleared here.
void ClearIncoming(size_t fieldCount, IncomingEntry& incoming);

// A postal address as vCard's ADR holds it.
struct PostalAddress {
  std::string poBox;
  std::string extended;  // the apartment or suite: "Apt 4", "4", "Suite 200"
  std::string street;    // "17 Queen Street West"
  std::string city;
  std::string region;
  std::string postalCode;
  std::string country;
};

// Puts `address` into the entry's fields: a street's leading number (digits before a blank)
// into BUILDING NO and the rest into STREET 1ST NAME, an extended address of digits (after
// "Apt " or "#", if any) into APT, city, region, postal code and country into theirs. A post
// office box and another extended address are named in leftOut.
void PutAddress(PostalAddress address, IncomingEntry& incoming);

}  // namespace phonedb
