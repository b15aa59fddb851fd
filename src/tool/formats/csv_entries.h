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

// The layout a header names, for reading a file a slice at a time (ReadCsvSlices) with the
// entries and errors EntriesOfCsv gives for the whole file.
class CsvLayout {
 public:
  CsvLayout(const CsvRow& header, const FieldTable& fields);
  // The errors of the whole file: the reader's `readerErrors` (those of every slice, in file
  // order) with the header's problems where EntriesOfCsv puts them.
  std::vector<CsvError> Errors(std::vector<CsvError> readerErrors) const;
  // Appends the entries of `slice`'s records to `entries`; `first` for the slice that begins
  // the file (abook's layout has no header: its first line is an entry).
  void AddEntries(const CsvFile& slice, bool first, std::vector<IncomingEntry>& entries) const;
  // The number of entries AddEntries gives for a slice of `records` records.
  size_t EntryCount(size_t records, bool first) const;

 private:
  enum class Kind { kOwn, kContacts, kAbook, kNone };
  const FieldTable& fields_;
  CsvRow header_;
  Kind kind_ = Kind::kNone;
  std::vector<int> columns_;  // the field of each column (-1 for none), for the own layout
};

}  // namespace phonedb
