// An entry as the tool's files hold it: one UTF-8 text per field, without the blanks that
// fill the field's width.
#pragma once

#include <string>
#include <vector>

#include "entry/configuration.h"

namespace phonedb {

// Indexed by field number (0 to lastField).
using EntryTexts = std::vector<std::string>;

// The entry's values as UTF-8: each value's bytes read as code page 437, trimmed of blanks at
// both ends; the key (field 0) of its trailing blanks only, since a leading blank is part
// of it. The telephone numbers stand in their display form, the street type as its written
// form, the date as weekday, month name, day and year.
EntryTexts TextsOfEntry(const EntryFields& entry, const FieldTable& fields);

// The name as one line: first name, 2nd name, third name and last name, those not blank,
// joined by single blanks.
std::string FullName(const EntryTexts& texts);

// The words of a full name as the entry's names: the last word the last name, the words
// before it the first name ("Anna Maria Smith": LAST NAME Smith, FIRST NAME Anna Maria).
void SplitFullName(const std::string& name, EntryTexts& texts);

}  // namespace phonedb
