// Writing the entry shown in the form: checks that it fits the entry image, packs it, brings
// the phone-number index up to date, stamps the entry date and stores it.
#pragma once

#include "core/program.h"

namespace phonedb {

// Stores the entry under the upper-cased key of field 0, replacing an entry with that key.
// Answers 0 when written, 1 when a check refused the entry (its message is on the status line
// and the bell has sounded; store and index are unchanged), or the store's status.
//
// The checks are those of PackEntry; each message is shown on the status line with the bell
// (the street-type warning too, before a later refusal's message), the form drawn again where
// the check says so.
//
// The store write and the index change are one change of the store (BeginChange to
// CommitChange): a stop of the program anywhere in it leaves, after the next opening
// (OpenSession), all of it or none. A refusal comes before the change begins.
//
// Field changes that stay: the key in upper case, building number and apartment reduced to
// their digits, telephone numbers in display form, field 19 the key, fields 30..33 the date
// stamped. A refusal keeps the changes made before it.
StoreStatus WriteEntry(Program& program);

}  // namespace phonedb
