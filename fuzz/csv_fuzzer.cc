// Feeds arbitrary bytes to the CSV reader; whatever it reads must be written and read back
// unchanged, and read a slice of records at a time, or outlined, it must give the records (or
// their count) and errors of the whole read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tool/formats/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  phonedb::CsvFile file = phonedb::ReadCsv(text);
  const size_t sliceSize = 1 + size % 5;
  size_t records = 0;
  size_t errors = 0;
  phonedb::ReadCsvSlices(text, sliceSize, [&](phonedb::CsvFile& slice) {
    if (slice.header != file.header || slice.records.size() > sliceSize) abort();
    for (const phonedb::CsvRecord& read : slice.records) {
      if (records >= file.records.size() || read.line != file.records[records].line ||
          read.fields != file.records[records].fields) {
        abort();
      }
      ++records;
    }
    for (const phonedb::CsvError& read : slice.errors) {
      if (errors >= file.errors.size() || read.line != file.errors[errors].line ||
          read.message != file.errors[errors].message) {
        abort();
      }
      ++errors;
    }
  });
  if (records != file.records.size() || errors != file.errors.size()) abort();
  phonedb::CsvOutline outline = phonedb::OutlineCsv(text);
  if (outline.header != file.header || outline.records != file.records.size() ||
      outline.errors.size() != file.errors.size()) {
    abort();
  }
  for (size_t i = 0; i < outline.errors.size(); ++i) {
    if (outline.errors[i].line != file.errors[i].line ||
        outline.errors[i].message != file.errors[i].message) {
      abort();
    }
  }
  if (file.header.empty()) return 0;
  std::string written;
  phonedb::AppendCsvRow(written, file.header);
  for (const phonedb::CsvRecord& record : file.records)
    phonedb::AppendCsvRow(written, record.fields);
  phonedb::CsvFile again = phonedb::ReadCsv(written);
  if (!again.errors.empty() || again.header != file.header ||
      again.records.size() != file.records.size()) {
    abort();
  }
  for (size_t i = 0; i < file.records.size(); ++i) {
    if (again.records[i].fields != file.records[i].fields) abort();
  }
  return 0;
}
