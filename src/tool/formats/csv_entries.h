// Entries as comma-separated values, and such files as entries.
//
// The tool's layout: a header row of the field captions in field order (KEY, LAST NAME, ...,
// YEAR), then one row per entry with the texts of TextsOfEntry. Reading takes the columns by
// their captions (any order, any case; columns may be missing); THIS RECORD'S KEY and the
// weekday are left aside, since a write sets them.
//
// The telephone columns give numbers of their field's kind, MISC a note (fit_entry.h). A header
// is the tool's when it has a KEY column or when every column is a field's.
//
// The exports of address books (Google Contacts, Outlook, Thunderbird, ...): csv_contacts.h.
//
// abook's layout (`abook --convert --outformat csv`): no header, five columns: name, email,
// phone, notes, nick. The name is split into first and last name, the e-mail addresses
// (separated by commas) and the notes go to MISC, the phone is a number of no kind; the nick
// has no field and is reported.
#pragma once

#include <string>
#include <vector>

#include "entry/configuration.h"
#include "tool/formats/csv.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/incoming_entry.h"

namespace phonedb {

// The header row of the tool's layout.
CsvRow CsvHeader(const FieldTable& fields);

// The entries of a CSV file in any of these layouts, and the problems that keep the file from being
// read (the reader's, and a header that is no layout's), each with its line.
struct CsvEntries {
  std::vector<IncomingEntry> entries;
  std::vector<CsvError> errors;
};

CsvEntries EntriesOfCsv(const CsvFile& file, const FieldTable& fields);

}  // namespace phonedb
