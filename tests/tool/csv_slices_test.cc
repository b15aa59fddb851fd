// Reading a CSV file a slice of records at a time gives what reading it whole gives: the
// records and the errors with their lines, and through the header's layout the same entries
// and the same problems, whichever the slice size; its outline, the header, the count of the
// records and the errors.
#include <gtest/gtest.h>

#include <cstdint>

#include "entry/configuration_table.h"
#include "tool/formats/csv.h"
#include "tool/formats/csv_entries.h"

namespace phonedb {
namespace {

const FieldTable& Fields() {
  static const FieldTable fields = [] {
    AppConfig config;
    FieldTable table;
    EXPECT_TRUE(LoadConfiguration(ShippedConfigurationItems(), config, table).Passed());
    return table;
  }();
  return fields;
}

// What an entry holds, in one text to compare.
std::string Summary(const IncomingEntry& entry) {
  std::string text = entry.where;
  for (const std::string& field : entry.texts) text += "|" + field;
  for (const IncomingNumber& number : entry.numbers) text += "|#" + number.text;
  for (const MiscPiece& piece : entry.misc) text += "|" + piece.text;
  for (const std::string& left : entry.leftOut) text += "|-" + left;
  return text;
}

std::string Summary(const CsvError& error) {
  return std::to_string(error.line) + ": " + error.message;
}

// Rows of the tool's layout, a row of too many fields every seventh.
std::string OwnRows(int count) {
  std::string text = "KEY,LAST NAME,PHONE LINE 1\r\n";
  for (int n = 0; n < count; ++n) {
    text += "K" + std::to_string(n) + ",\"Name\r\n" + std::to_string(n) + "\",416555" +
            std::to_string(1000 + n) + (n % 7 == 3 ? ",extra" : "") + "\r\n\r\n";
  }
  return text;
}

TEST(CsvSlicesTest, GiveTheRecordsErrorsAndEntriesOfAWholeRead) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"own layout with short and long rows", OwnRows(40)},
      {"a quote left open stops the reading", OwnRows(12) + "K99,\"open\r\nK100,x,1\r\n"},
      {"a column that is no field", "KEY,LAST NAME,SHOE SIZE\r\nA,B,9\r\nC,D,10\r\nE,F\r\n"},
      {"abook's five columns", "Anna Smith,a@x,4165551234,note,an\r\nBo Li,,,,\r\nC D,,1,,\r\n"},
      {"an address book's export",
       "First Name,Last Name,Mobile Phone\r\nAnna,Smith,4165551234\r\nBo,Li,\r\nC,D,1\r\n"},
      {"a header of no layout", "colour,size\r\nred,9\r\nblue,8,7\r\n"},
      {"an empty file", "\r\n\r\n"},
      {"a header only", "KEY,LAST NAME\r\n"},
  };
  for (const Case& c : cases) {
    const CsvFile whole = ReadCsv(c.text);
    const CsvEntries expected = EntriesOfCsv(whole, Fields());
    {
      SCOPED_TRACE(std::string(c.name) + ", outlined");
      const CsvOutline outline = OutlineCsv(c.text);
      EXPECT_EQ(outline.header, whole.header);
      EXPECT_EQ(outline.records, whole.records.size());
      std::vector<std::string> got;
      std::vector<std::string> want;
      for (const CsvError& error : outline.errors) got.push_back(Summary(error));
      for (const CsvError& error : whole.errors) want.push_back(Summary(error));
      EXPECT_EQ(got, want);
    }
    for (size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, SIZE_MAX}) {
      SCOPED_TRACE(std::string(c.name) + ", slices of " + std::to_string(size));
      std::vector<CsvRecord> records;
      std::vector<CsvError> errors;
      std::vector<IncomingEntry> entries;
      std::optional<CsvLayout> layout;
      size_t counted = 0;
      ReadCsvSlices(c.text, size, [&](CsvFile& slice) {
        EXPECT_EQ(slice.header, whole.header);
        EXPECT_LE(slice.records.size(), size);
        const bool first = !layout;
        if (first) layout.emplace(slice.header, Fields());
        const size_t before = entries.size();
        layout->AddEntries(slice, first, entries);
        EXPECT_EQ(entries.size() - before, layout->EntryCount(slice.records.size(), first));
        counted += entries.size() - before;
        records.insert(records.end(), slice.records.begin(), slice.records.end());
        errors.insert(errors.end(), slice.errors.begin(), slice.errors.end());
      });
      ASSERT_TRUE(layout.has_value());
      ASSERT_EQ(records.size(), whole.records.size());
      for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].line, whole.records[i].line);
        EXPECT_EQ(records[i].fields, whole.records[i].fields);
      }
      std::vector<std::string> got;
      std::vector<std::string> want;
      for (const CsvError& error : layout->Errors(errors)) got.push_back(Summary(error));
      for (const CsvError& error : expected.errors) want.push_back(Summary(error));
      EXPECT_EQ(got, want);
      ASSERT_EQ(entries.size(), expected.entries.size());
      EXPECT_EQ(counted, entries.size());
      for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(Summary(entries[i]), Summary(expected.entries[i]));
    }
  }
}

}  // namespace
}  // namespace phonedb
