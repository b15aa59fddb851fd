// The checks and the packing of an entry into its image, without a screen: the write shows
// the check messages on the status line; a caller without a screen can read them as text.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "entry/check_result.h"
#include "entry/configuration.h"
#include "entry/entry_outcome.h"

namespace phonedb {

// The packed entry without its date bytes, and the ten-character form of each telephone
// field (ten digits, or ten blanks for none) as the index takes them.
struct PackedEntry {
  std::string image;
  std::array<std::string, 4> numbers;
  // Set when the street type is not one the image can hold ("St. 2nd Name not writing",
  // redraw): a warning only, the entry is packed without one.
  std::optional<EntryCheck> warning;
};

// Packs `entry` area by area in image order into `packed` and passes; or is refused by the
// first check that refuses it, with `packed` incomplete. The checks, in order: names longer
// than their area ("First 4 items too long"), street name over 30 characters ("Street length
// > 30"), places too long ("City-PostalCode too long"), a telephone field whose digits are not
// ten ("<caption> len <> 10"), references too long ("A.KEYs and MISC too long"); all but the
// first ask for the form to be drawn again.
//
// Field changes that stay, also after a refusal for those made before it: building number and
// apartment reduced to their digits, telephone numbers in display form, field 19 the key.
CheckResult<EntryCheck> PackEntry(EntryFields& entry, const FieldTable& fields,
                                  PackedEntry& packed);

}  // namespace phonedb
