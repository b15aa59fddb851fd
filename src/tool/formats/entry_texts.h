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

// What became of texts put into an entry.
struct EntryFromTexts {
  EntryFields entry;  // every value at its field's width
  // Characters no value can hold (each once, as UTF-8, in the order met), which stand as "?".
  std::vector<std::string> unheld;
  // "LAST NAME has 30 characters, the field holds 26" for each text longer than its field.
  std::vector<std::string> overlong;
};

// The entry holding `texts` (missing ones blank). With `transliterate`, characters the entry
// cannot hold are replaced where form_text.h says they can be.
EntryFromTexts EntryOfTexts(const EntryTexts& texts, const FieldTable& fields, bool transliterate);

// The name as one line: first name, 2nd name, third name and last name, those not blank,
// joined by single blanks.
std::string FullName(const EntryTexts& texts);

// The words of a full name as the entry's names: the last word the last name, the words
// before it the first name ("Anna Maria Smith": LAST NAME Smith, FIRST NAME Anna Maria).
void SplitFullName(const std::string& name, EntryTexts& texts);

// A telephone number as another program wrote it, in the form the entry takes: without a
// vCard 4.0 "tel:" before it and without the country code +1 (the entry's numbers are ten
// digits: "+1 416 555 1234" gives "416 555 1234"); blanks around it dropped.
std::string ImportedNumber(const std::string& text);

}  // namespace phonedb
