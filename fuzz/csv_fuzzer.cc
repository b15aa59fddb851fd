// Feeds arbitrary bytes to the CSV reader; whatever it reads must be written and read back
// unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tool/formats/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  phonedb::CsvFile file = phonedb::ReadCsv(text);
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
