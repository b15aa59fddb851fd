#include "tool/formats/csv.h"

#include <cstdint>
#include <optional>

namespace phonedb {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Walks the text one record at a time, counting lines.
class CsvScanner {
 public:
  explicit CsvScanner(std::string_view text) : text_(text) {
    if (text_.substr(0, 3) == kByteOrderMark) position_ = 3;
  }

  bool AtEnd() const { return position_ >= text_.size(); }
  int line() const { return line_; }

  // Skips line ends standing alone: empty lines are no records.
  void SkipEmptyLines() {
    while (!AtEnd() && IsLineEnd(text_[position_])) TakeLineEnd();
  }

  // Reads the record at the position into `row` (its strings reused); on a fault answers its
  // error and the scanner's position is of no further use.
  std::optional<CsvError> ReadRecord(CsvRow& row) {
    size_t count = 0;
    while (true) {
      if (count == row.size()) row.emplace_back();
      std::string& field = row[count++];
      field.clear();
      if (auto error = ReadField(field)) {
        row.resize(count);
        return error;
      }
      if (AtEnd()) break;
      if (IsLineEnd(text_[position_])) {
        TakeLineEnd();
        break;
      }
      ++position_;  // the comma
    }
    row.resize(count);
    return std::nullopt;
  }

 private:
  static bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

  // Takes CR LF, LF or a lone CR, and counts the line.
  void TakeLineEnd() {
    if (text_[position_] == '\r' && position_ + 1 < text_.size() && text_[position_ + 1] == '\n')
      ++position_;
    ++position_;
    ++line_;
  }

  std::optional<CsvError> ReadField(std::string& field) {
    if (!AtEnd() && text_[position_] == '"') return ReadQuotedField(field);
    while (!AtEnd() && text_[position_] != ',' && !IsLineEnd(text_[position_])) {
      if (text_[position_] == '"') {
        return CsvError{line_, "a quote inside a field that does not start with one"};
      }
      field.push_back(text_[position_++]);
    }
    return std::nullopt;
  }

  std::optional<CsvError> ReadQuotedField(std::string& field) {
    const int opened = line_;
    ++position_;
    while (true) {
      if (AtEnd()) {
        return CsvError{
            opened, "a quoted field opened on line " + std::to_string(opened) + " is not closed"};
      }
      char c = text_[position_];
      if (c == '"') {
        if (position_ + 1 < text_.size() && text_[position_ + 1] == '"') {
          field.push_back('"');
          position_ += 2;
          continue;
        }
        ++position_;
        break;
      }
      if (IsLineEnd(c)) {
        // A line break inside quotes belongs to the field as written.
        size_t start = position_;
        TakeLineEnd();
        field.append(text_.substr(start, position_ - start));
        continue;
      }
      field.push_back(c);
      ++position_;
    }
    if (!AtEnd() && text_[position_] != ',' && !IsLineEnd(text_[position_])) {
      return CsvError{line_, "text after the closing quote of a field"};
    }
    return std::nullopt;
  }

  std::string_view text_;
  size_t position_ = 0;
  int line_ = 1;
};

std::string CountOfFields(size_t count) {
  return std::to_string(count) + (count == 1 ? " field" : " fields");
}

bool NeedsQuotes(std::string_view field) {
  if (field.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  // A byte order mark at the very start of a file would be skipped by the reader.
  if (field.substr(0, 3) == kByteOrderMark) return true;
  return !field.empty() && (field.front() == ' ' || field.back() == ' ');
}

// Reads `text` as ReadCsv does: the header into `header`, each record of the header's
// length to `record` (its row may be taken), each error to `error`.
void ScanCsv(std::string_view text, CsvRow& header,
             const std::function<void(CsvRow& row, int line)>& record,
             const std::function<void(CsvError error)>& error) {
  CsvScanner scanner(text);
  scanner.SkipEmptyLines();
  if (scanner.AtEnd()) {
    error({1, "the file is empty"});
    return;
  }
  if (auto fault = scanner.ReadRecord(header)) {
    error(*fault);
    return;
  }
  CsvRow row;
  while (true) {
    scanner.SkipEmptyLines();
    if (scanner.AtEnd()) break;
    const int line = scanner.line();
    if (auto fault = scanner.ReadRecord(row)) {
      error(*fault);
      break;
    }
    if (row.size() != header.size()) {
      error({line, CountOfFields(row.size()) + ", the header has " + CountOfFields(header.size())});
      continue;
    }
    record(row, line);
  }
}

}  // namespace

void ReadCsvSlices(std::string_view text, size_t recordsPerSlice,
                   const std::function<void(CsvFile& slice)>& slice) {
  CsvFile file;
  ScanCsv(
      text, file.header,
      [&](CsvRow& row, int line) {
        file.records.push_back({std::move(row), line});
        if (file.records.size() >= recordsPerSlice) {
          slice(file);
          file.records.clear();
          file.errors.clear();
        }
      },
      [&file](CsvError error) { file.errors.push_back(std::move(error)); });
  slice(file);
}

CsvOutline OutlineCsv(std::string_view text) {
  CsvOutline outline;
  ScanCsv(
      text, outline.header, [&outline](CsvRow&, int) { ++outline.records; },
      [&outline](CsvError error) { outline.errors.push_back(std::move(error)); });
  return outline;
}

CsvFile ReadCsv(std::string_view text) {
  CsvFile whole;
  ReadCsvSlices(text, SIZE_MAX, [&whole](CsvFile& slice) { whole = std::move(slice); });
  return whole;
}

void AppendCsvRow(std::string& out, const CsvRow& row) {
  for (size_t i = 0; i < row.size(); ++i) {
    if (i > 0) out.push_back(',');
    const std::string& field = row[i];
    // A record of one empty field would be an empty line, which readers skip.
    const bool alone = row.size() == 1 && field.empty();
    if (!alone && !NeedsQuotes(field)) {
      out += field;
      continue;
    }
    out.push_back('"');
    for (char c : field) {
      if (c == '"') out.push_back('"');
      out.push_back(c);
    }
    out.push_back('"');
  }
  out += "\r\n";
}

}  // namespace phonedb
