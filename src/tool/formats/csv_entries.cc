#include "tool/formats/csv_entries.h"

#include "entry/entry_image.h"
#include "entry/text_rules.h"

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

IncomingEntry AbookEntry(const CsvRecord& record, size_t fieldCount) {
  IncomingEntry incoming;
  incoming.texts.resize(fieldCount);
  incoming.where = Where(record.line);
  SplitFullName(record.fields[0], incoming.texts);
  incoming.texts[static_cast<size_t>(kPhoneFields[0])] = ImportedNumber(record.fields[2]);
  incoming.texts[kMiscField] = record.fields[3];
  if (!TrimBlanks(record.fields[1]).empty()) incoming.leftOut.push_back("the email address");
  if (!TrimBlanks(record.fields[4]).empty()) incoming.leftOut.push_back("the nick");
  return incoming;
}

}  // namespace

CsvRow CsvHeader(const FieldTable& fields) {
  CsvRow header;
  for (const FieldDef& def : fields.rows) header.push_back(def.caption);
  return header;
}

CsvEntries EntriesOfCsv(const CsvFile& file, const FieldTable& fields) {
  CsvEntries result;
  result.errors = file.errors;
  const size_t fieldCount = fields.rows.size();
  std::vector<int> columns;
  bool anyField = false;
  for (const std::string& cell : file.header) {
    columns.push_back(FieldOfCaption(fields, cell));
    anyField = anyField || columns.back() >= 0;
  }
  if (!anyField && file.header.size() == kAbookColumns) {
    // The header is abook's first record.
    result.entries.push_back(AbookEntry({file.header, 1}, fieldCount));
    for (const CsvRecord& record : file.records) {
      result.entries.push_back(AbookEntry(record, fieldCount));
    }
    return result;
  }
  if (!anyField) {
    result.errors.insert(result.errors.begin(),
                         {1,
                          "the header names no field of an entry (KEY, LAST NAME, ...) "
                          "and the file is not abook's five columns"});
    return result;
  }
  for (size_t column = 0; column < columns.size(); ++column) {
    if (columns[column] < 0) {
      result.errors.push_back({1, "the column \"" + file.header[column] +
                                      "\" is not a field (rename or remove the column)"});
    }
  }
  for (const CsvRecord& record : file.records) {
    IncomingEntry incoming;
    incoming.texts.resize(fieldCount);
    incoming.where = Where(record.line);
    for (size_t column = 0; column < columns.size(); ++column) {
      int field = columns[column];
      if (field < 0 || field == kOwnKeyField || field == kWeekdayField) continue;
      incoming.texts[static_cast<size_t>(field)] = record.fields[column];
    }
    result.entries.push_back(std::move(incoming));
  }
  return result;
}

}  // namespace phonedb
