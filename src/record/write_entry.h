// Writing the entry shown in the form: checks that it fits the entry image, packs it, brings
// the phone-number index up to date, stamps the entry date and stores it.
#pragma once

#include "core/program.h"

namespace phonedb {

// Stores the entry under the upper-cased key of field 0, replacing an entry with that key.
// Answers 0 when written, 1 when a check refused the entry (its message is on the status line
// and the bell has sounded; store and index are unchanged), or the store's status.
//
// Checks, in order: names longer than their area ("First 4 items too long"), street name over
// 30 characters ("Street length > 30"), unknown street type (a warning: "St. 2nd Name not
// writing", the entry is stored without one), places too long ("City-PostalCode too long"),
// a telephone field whose digits are not ten ("<caption> len <> 10"), references too long
// ("A.KEYs and MISC too long").
//
// Field changes that stay: the key in upper case, building number and apartment reduced to
// their digits, telephone numbers in display form, field 19 the key, fields 30..33 the date
// stamped. A refusal keeps the changes made before it.
StoreStatus WriteEntry(Program& program);

}  // namespace phonedb
