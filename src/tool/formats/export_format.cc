#include "tool/formats/export_format.h"

#include "entry/entry_listing.h"
#include "platform/cp437.h"
#include "tool/formats/csv.h"
#include "tool/formats/csv_entries.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/vcard.h"
#include "tool/formats/vcard_entries.h"

namespace phonedb {

namespace {

std::string NoHead(const FieldTable& /*fields*/) {
  return "";
}

std::string CsvHead(const FieldTable& fields) {
  std::string bytes;
  AppendCsvRow(bytes, CsvHeader(fields));
  return bytes;
}

std::string CsvEntry(const FieldTable& fields, const EntryFields& entry) {
  std::string bytes;
  AppendCsvRow(bytes, TextsOfEntry(entry, fields));
  return bytes;
}

std::string VCardEntry(const FieldTable& fields, const EntryFields& entry) {
  return WriteVCard(CardOfEntry(TextsOfEntry(entry, fields)));
}

}  // namespace

const std::array<ExportFormatRow, 3>& ExportFormats() {
  static const std::array<ExportFormatRow, 3> formats = {{
      {ExportFormat::kCsv, "csv", CsvHead, CsvEntry},
      {ExportFormat::kVCard, "vcard", NoHead, VCardEntry},
      {ExportFormat::kText, "text", NoHead, ListingText},
  }};
  return formats;
}

const ExportFormatRow& ExportFormatOf(ExportFormat format) {
  for (const ExportFormatRow& row : ExportFormats()) {
    if (row.format == format) return row;
  }
  return ExportFormats().front();  // every enumerator has its row
}

std::optional<ExportFormat> ExportFormatNamed(std::string_view name) {
  for (const ExportFormatRow& row : ExportFormats()) {
    if (row.name == name) return row.format;
  }
  return std::nullopt;
}

std::string ListingText(const FieldTable& fields, const EntryFields& entry) {
  std::string bytes;
  for (const std::string& chunk : BuildListing(fields, entry)) bytes += chunk;
  // Every line of the listing ends with a carriage return; the bytes between are the values.
  std::string text;
  size_t start = 0;
  for (size_t end; (end = bytes.find('\r', start)) != std::string::npos; start = end + 1) {
    text += Cp437ToUtf8(std::string_view(bytes).substr(start, end - start)) + "\n";
  }
  return text;
}

}  // namespace phonedb
