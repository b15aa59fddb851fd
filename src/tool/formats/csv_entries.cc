#include "tool/formats/csv_entries.h"

#include <algorithm>
#include <array>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "tool/formats/csv_contacts.h"

namespace phonedb {

namespace {

constexpr size_t kAbookColumns = 5;

// The field a header cell names, or -1.
int FieldOfCaption(const FieldTable& fields, const std::string& cell) {
  std::string wanted = UpperCased(TrimBlanks(cell));
  for (int field = 0; field <= fields.LastField(); ++field) {
    if (fields[field].caption == wanted) return field;
  }
  return -1;
}

std::string Where(int line) {
  return "line " + std::to_string(line);
}

// The number fields' kinds and labels, as the vCards of the tool type them.
constexpr std::array<NumberKind, 4> kFieldKinds = {NumberKind::kHome, NumberKind::kWork,
                                                   NumberKind::kCell, NumberKind::kFax};
constexpr std::array<const char*, 4> kFieldLabels = {"home", "work", "cell", "fax"};

IncomingEntry AbookEntry(const CsvRecord& record, size_t fieldCount) {
  IncomingEntry incoming;
  incoming.texts.resize(fieldCount);
  incoming.where = Where(record.line);
  SplitFullName(record.fields[0], incoming.texts);
  // abook puts an entry's addresses in one cell, separated by commas.
  size_t start = 0;
  const std::string& emails = record.fields[1];
  while (start < emails.size()) {
    size_t comma = std::min(emails.find(',', start), emails.size());
    std::string email = TrimBlanks(emails.substr(start, comma - start));
    if (!email.empty()) incoming.misc.push_back({MiscKind::kEmail, "the email address", email});
    start = comma + 1;
  }
  incoming.numbers.push_back({record.fields[2], NumberKind::kOther, "tel"});
  incoming.misc.push_back({MiscKind::kNote, "the notes", record.fields[3]});
  if (!TrimBlanks(record.fields[4]).empty()) incoming.leftOut.push_back("the nick");
  return incoming;
}

bool IsPhoneField(int field) {
  return std::find(kPhoneFields.begin(), kPhoneFields.end(), field) != kPhoneFields.end();
}

IncomingEntry OwnEntry(const CsvRecord& record, const std::vector<int>& columns,
                       const FieldTable& fields) {
  IncomingEntry incoming;
  incoming.texts.resize(fields.rows.size());
  incoming.where = Where(record.line);
  for (size_t column = 0; column < columns.size(); ++column) {
    int field = columns[column];
    const std::string& cell = record.fields[column];
    if (field < 0 || field == kOwnKeyField || field == kWeekdayField) continue;
    if (IsPhoneField(field)) {
      size_t slot = static_cast<size_t>(std::find(kPhoneFields.begin(), kPhoneFields.end(), field) -
                                        kPhoneFields.begin());
      incoming.numbers.push_back({cell, kFieldKinds[slot], kFieldLabels[slot], true});
    } else if (field == kMiscField) {
      incoming.misc.push_back({MiscKind::kNote, fields[field].caption, cell});
    } else {
      incoming.texts[static_cast<size_t>(field)] = cell;
    }
  }
  return incoming;
}

}  // namespace

CsvRow CsvHeader(const FieldTable& fields) {
  CsvRow header;
  for (const FieldDef& def : fields.rows) header.push_back(def.caption);
  return header;
}

CsvLayout::CsvLayout(const CsvRow& header, const FieldTable& fields)
    : fields_(fields), header_(header) {
  bool anyField = false;
  bool allFields = true;
  bool keyColumn = false;
  for (const std::string& cell : header) {
    columns_.push_back(FieldOfCaption(fields, cell));
    anyField = anyField || columns_.back() >= 0;
    allFields = allFields && (columns_.back() >= 0 || TrimBlanks(cell).empty());
    keyColumn = keyColumn || columns_.back() == kKeyField;
  }
  const bool own = anyField && (allFields || keyColumn);
  if (!own && IsContactsHeader(header)) {
    kind_ = Kind::kContacts;
  } else if (!anyField && header.size() == kAbookColumns) {
    kind_ = Kind::kAbook;
  } else if (anyField) {
    kind_ = Kind::kOwn;
  }
}

std::vector<CsvError> CsvLayout::Errors(std::vector<CsvError> readerErrors) const {
  if (kind_ == Kind::kNone) {
    readerErrors.insert(readerErrors.begin(),
                        {1,
                         "the header names no field of an entry (KEY, LAST NAME, ...), nor "
                         "the columns of an address book's export (First Name, E-mail "
                         "Address, Phone 1 - Value, ...), and the file is not abook's five "
                         "columns"});
  } else if (kind_ == Kind::kOwn) {
    for (size_t column = 0; column < columns_.size(); ++column) {
      if (columns_[column] < 0) {
        readerErrors.push_back({1, "the column \"" + header_[column] +
                                       "\" is not a field (rename or remove the column)"});
      }
    }
  }
  return readerErrors;
}

void CsvLayout::AddEntries(const CsvFile& slice, bool first,
                           std::vector<IncomingEntry>& entries) const {
  const size_t fieldCount = fields_.rows.size();
  switch (kind_) {
    case Kind::kContacts:
      for (IncomingEntry& incoming : EntriesOfContactsCsv(slice, fieldCount))
        entries.push_back(std::move(incoming));
      return;
    case Kind::kAbook:
      // The header is abook's first record.
      if (first) entries.push_back(AbookEntry({header_, 1}, fieldCount));
      for (const CsvRecord& record : slice.records)
        entries.push_back(AbookEntry(record, fieldCount));
      return;
    case Kind::kOwn:
      for (const CsvRecord& record : slice.records)
        entries.push_back(OwnEntry(record, columns_, fields_));
      return;
    case Kind::kNone:
      return;
  }
}

size_t CsvLayout::EntryCount(size_t records, bool first) const {
  if (kind_ == Kind::kNone) return 0;
  return records + (kind_ == Kind::kAbook && first ? 1 : 0);
}

CsvEntries EntriesOfCsv(const CsvFile& file, const FieldTable& fields) {
  CsvLayout layout(file.header, fields);
  CsvEntries result;
  result.errors = layout.Errors(file.errors);
  layout.AddEntries(file, true, result.entries);
  return result;
}

}  // namespace phonedb
