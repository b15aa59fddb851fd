// Comma-separated values as RFC 4180 describes them: rows of fields separated by commas,
// records ended by CR LF (LF and a lone CR are read as well), fields that hold a comma, a
// quote or a line break enclosed in quotes, a quote inside such a field doubled. The first
// record is the header. Fields are bytes; what they mean is the caller's business.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace phonedb {

using CsvRow = std::vector<std::string>;

// A record of the file after the header, and the line (from 1) on which it starts.
struct CsvRecord {
  CsvRow fields;
  int line = 0;
};

// A problem of the file, on the line (from 1) where it was found.
struct CsvError {
  int line = 0;
  std::string message;
};

struct CsvFile {
  CsvRow header;
  // The records that have as many fields as the header, in file order.
  std::vector<CsvRecord> records;
  // The records refused, and what stopped the reading, in file order.
  std::vector<CsvError> errors;
};

// Reads `text`. A UTF-8 byte order mark at the start is skipped, and so are empty lines
// outside quotes. A record with more or fewer fields than the header is an error of its
// line and is left out; the other records are still read. A quote that opens a field and
// is never closed, a quote inside a field that does not start with one, and text after a
// closing quote stop the reading: the error names the line and the records before it are
// kept. A text with no record at all gives the error "the file is empty" on line 1.
CsvFile ReadCsv(std::string_view text);

// Reads `text` as ReadCsv reads it, a slice of at most `recordsPerSlice` records at a time, so
// that a job going through a large file holds one slice of its records: calls `slice` with
// each slice in file order, every one with the file's header, its records, and the errors met
// while reading them, with the lines of the whole file. Together the slices give the records
// and errors ReadCsv gives (the last slice may hold no record). `slice` may take the records
// and errors away; the header it must leave.
void ReadCsvSlices(std::string_view text, size_t recordsPerSlice,
                   const std::function<void(CsvFile& slice)>& slice);

// What ReadCsv tells of `text` but its records: the header, the number of records, and the
// errors, read without keeping a record (for a first look at a large file).
struct CsvOutline {
  CsvRow header;
  size_t records = 0;
  std::vector<CsvError> errors;
};
CsvOutline OutlineCsv(std::string_view text);

// Appends `row` as one record ended by CR LF. A field is enclosed in quotes, with its
// quotes doubled, when it holds a comma, a quote, a CR or a LF, or starts or ends with a
// blank (so no reader trims it), or starts with a byte order mark, or is the only field of the
// record and empty; other fields are written as they are.
void AppendCsvRow(std::string& out, const CsvRow& row);

}  // namespace phonedb
