// An entry read from another program's file fitted into an entry's fields: what fits is
// kept whole, what does not is kept as far as it fits, and every change is reported.
//
// The rules, in the order they apply:
// - Line breaks (CR LF, LF, CR) in a text become "; ", blank lines and the blanks around a
//   break included; a tab becomes a blank.
// - A character no value can hold (form_text.h) is transliterated (Ł as L, “ as "); one
//   without a transliteration stands as "?". Each such text is reported.
// - A text longer than its field is cut at a blank within the last third of the field, or
//   at the field's width when there is none; so are the names (40 characters together: the
//   third name is cut first, then the second, the first and the last name), the street name
//   (30) and the places (110 together: metro area first, then the post office's city, the
//   country, the province, the city, the postal code).
// - A telephone number goes to a number field only when it is ten North American digits
//   (number_text.h; any ten digits for a number field of the tool's own file): home to PHONE LINE
//   1, work to 2, cell to 3, fax to FAX, other to the first free line, and a number whose field is
//   taken to the first free line (a fax only to FAX). Every other number goes to MISC as its label
//   and the number as written: "cell +47 912 34 567".
// - MISC holds, joined by "; ", the e-mail addresses, then those numbers, then organisation
//   and title, then the notes, as far as it holds them: 141 characters, and 150 with the
//   associated keys. An address or a number that does not fit whole is left out; a text is
//   cut at a word while at least 10 characters are free, left out otherwise.
//
// With `strict`, nothing is changed or cut: a line break, a character without its byte, a
// text longer than its field and a MISC that cannot hold every piece refuse the entry instead
// (refusals). The areas' checks are then the write's own.
#pragma once

#include <string>
#include <vector>

#include "entry/configuration.h"
#include "tool/formats/incoming_entry.h"

namespace phonedb {

struct FittedEntry {
  // Every value at its field's width; the number fields hold ten digits or blanks.
  EntryFields entry;
  // Each change, cut and value left out, and what the file gave that no field takes, in
  // words and naming its field: `LAST NAME cut to 26 characters, left out: "-Smythe"`.
  std::vector<std::string> reports;
  // With `strict` only: why the entry cannot be written unchanged. Empty otherwise.
  std::vector<std::string> refusals;
};

FittedEntry FitEntry(const IncomingEntry& incoming, const FieldTable& fields, bool strict);

// FitEntry into `fitted`, whatever it held: its values keep the room they have, so that fitting
// entry after entry into one FittedEntry does not allocate them each time.
void FitEntryInto(const IncomingEntry& incoming, const FieldTable& fields, bool strict,
                  FittedEntry& fitted);

// `text` with its line breaks as "; " and its tabs as blanks, as the first rule says.
std::string JoinedLines(std::string_view text);

}  // namespace phonedb
