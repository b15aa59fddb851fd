// The formats phonedb-tool exports: their names on the command line and how each writes the
// entries. One table, so a new format is one row.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "entry/configuration.h"

namespace phonedb {

enum class ExportFormat { kCsv, kVCard, kText };

struct ExportFormatRow {
  ExportFormat format;
  std::string_view name;  // as --format takes it
  // What comes before the first entry (the CSV header row); empty for none.
  std::string (*head)(const FieldTable& fields);
  // One entry in the format.
  std::string (*entry)(const FieldTable& fields, const EntryFields& entry);
};

// Every format, in the order the usage names them: csv, vcard, text.
const std::array<ExportFormatRow, 3>& ExportFormats();

// The row of `format`.
const ExportFormatRow& ExportFormatOf(ExportFormat format);

// The format called `name`; nothing for a name no row has.
[[nodiscard]] std::optional<ExportFormat> ExportFormatNamed(std::string_view name);

// The listing of one entry as the printer gets it (entry/entry_listing.h's BuildListing), as
// UTF-8 lines ended by LF: "CAPTION = value" per field that is not blank, then an empty line.
std::string ListingText(const FieldTable& fields, const EntryFields& entry);

}  // namespace phonedb
