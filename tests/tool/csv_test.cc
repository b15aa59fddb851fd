#include "tool/formats/csv.h"

#include <gtest/gtest.h>

namespace phonedb {
namespace {

TEST(CsvTest, ReadsFieldsOfEveryForm) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<CsvRow> records;
  };
  const Case cases[] = {
      {"plain, CR LF", "a,b\r\n1,2\r\n", {{"1", "2"}}},
      {"LF line ends", "a,b\n1,2\n3,4\n", {{"1", "2"}, {"3", "4"}}},
      {"lone CR line ends", "a,b\r1,2\r", {{"1", "2"}}},
      {"no line end after the last record", "a,b\r\n1,2", {{"1", "2"}}},
      {"empty fields", "a,b,c\r\n,,\r\n", {{"", "", ""}}},
      {"quoted comma", "a,b\r\n\"x,y\",z\r\n", {{"x,y", "z"}}},
      {"doubled quote", "a\r\n\"say \"\"hi\"\"\"\r\n", {{"say \"hi\""}}},
      {"embedded CR LF kept", "a,b\r\n\"one\r\ntwo\",3\r\n", {{"one\r\ntwo", "3"}}},
      {"embedded LF kept", "a,b\n\"one\ntwo\",3\n", {{"one\ntwo", "3"}}},
      {"quoted empty field", "a\r\n\"\"\r\n", {{""}}},
      {"blanks kept", "a,b\r\n x , y\r\n", {{" x ", " y"}}},
      {"empty lines skipped", "a,b\r\n\r\n1,2\r\n\r\n\r\n3,4\r\n", {{"1", "2"}, {"3", "4"}}},
      {"byte order mark skipped",
       "\xEF\xBB\xBF"
       "a\r\n1\r\n",
       {{"1"}}},
      {"bytes pass unchanged", "a\r\nM\xC3\xBCller\r\n", {{"M\xC3\xBCller"}}},
  };
  for (const Case& c : cases) {
    CsvFile file = ReadCsv(c.text);
    EXPECT_TRUE(file.errors.empty()) << c.name << ": " << file.errors.front().message;
    ASSERT_EQ(file.records.size(), c.records.size()) << c.name;
    for (size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(file.records[i].fields, c.records[i]) << c.name << " record " << i;
    }
  }
}

TEST(CsvTest, RecordsKnowTheLineTheyStartOn) {
  CsvFile file = ReadCsv("h1,h2\r\n\"a\r\nb\",c\r\n\r\nd,e\r\n");
  ASSERT_EQ(file.records.size(), 2u);
  EXPECT_EQ(file.header, (CsvRow{"h1", "h2"}));
  EXPECT_EQ(file.records[0].line, 2);
  EXPECT_EQ(file.records[1].line, 5);
}

TEST(CsvTest, ErrorsNameTheirLine) {
  struct Case {
    const char* name;
    std::string text;
    int line;
    std::string message;
    size_t recordsKept;
  };
  const Case cases[] = {
      {"empty file", "", 1, "the file is empty", 0},
      {"only line ends", "\r\n\r\n", 1, "the file is empty", 0},
      {"too few fields", "a,b,c\r\n1,2,3\r\n4,5\r\n6,7,8\r\n", 3,
       "2 fields, the header has 3 fields", 2},
      {"too many fields", "a\r\n1,2\r\n", 2, "2 fields, the header has 1 field", 0},
      {"unclosed quote", "a,b\r\n1,2\r\n\"3,4\r\n5,6\r\n", 3,
       "a quoted field opened on line 3 is not closed", 1},
      {"unclosed quote in header", "\"a,b\r\n", 1, "a quoted field opened on line 1 is not closed",
       0},
      {"quote inside a field", "a\r\nab\"c\r\n", 2,
       "a quote inside a field that does not start with one", 0},
      {"text after the closing quote", "a,b\r\n1,2\r\n\"x\r\ny\"z,3\r\n", 4,
       "text after the closing quote of a field", 1},
  };
  for (const Case& c : cases) {
    CsvFile file = ReadCsv(c.text);
    ASSERT_EQ(file.errors.size(), 1u) << c.name;
    EXPECT_EQ(file.errors[0].line, c.line) << c.name;
    EXPECT_EQ(file.errors[0].message, c.message) << c.name;
    EXPECT_EQ(file.records.size(), c.recordsKept) << c.name;
  }
}

TEST(CsvTest, WritesQuotesOnlyWhereNeeded) {
  struct Case {
    CsvRow row;
    std::string written;
  };
  const Case cases[] = {
      {{"a", "b"}, "a,b\r\n"},
      {{"x,y"}, "\"x,y\"\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {{"one\ntwo", "3"}, "\"one\ntwo\",3\r\n"},
      {{"cr\rhere"}, "\"cr\rhere\"\r\n"},
      {{" lead", "trail "}, "\" lead\",\"trail \"\r\n"},
      {{"", ""}, ",\r\n"},
      {{""}, "\"\"\r\n"},
      {{"M\xC3\xBCller"}, "M\xC3\xBCller\r\n"},
      {{"\xEF\xBB\xBFx"}, "\"\xEF\xBB\xBFx\"\r\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendCsvRow(out, c.row);
    EXPECT_EQ(out, c.written);
  }
}

TEST(CsvTest, WrittenRowsReadBackUnchanged) {
  const std::vector<CsvRow> rows = {
      {"KEY", "LAST NAME", "MISC"},
      {"SMITH", "Smith", "likes \"tea\", not coffee"},
      {"", " padded ", "two\r\nlines"},
      {"A,B", "\"", ","},
      {"\xEF\xBB\xBF"
       "starts with a byte order mark",
       "x", "y"},
  };
  std::string text;
  for (const CsvRow& row : rows) AppendCsvRow(text, row);
  CsvFile file = ReadCsv(text);
  ASSERT_TRUE(file.errors.empty());
  EXPECT_EQ(file.header, rows[0]);
  ASSERT_EQ(file.records.size(), rows.size() - 1);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(file.records[i - 1].fields, rows[i]);
}

// Found by fuzzing: a second byte order mark, kept in the first field, was written bare and
// then skipped by the next reading.
TEST(CsvTest, AFirstFieldStartingWithAByteOrderMarkSurvivesTheRoundTrip) {
  CsvFile file = ReadCsv(
      "\xEF\xBB\xBF\xEF\xBB\xBF"
      "e,phone\r\n1,2\r\n");
  ASSERT_EQ(file.header, (CsvRow{"\xEF\xBB\xBF"
                                 "e",
                                 "phone"}));
  std::string written;
  AppendCsvRow(written, file.header);
  EXPECT_EQ(ReadCsv(written).header, file.header);
}

TEST(CsvTest, OneColumnOfEmptyFieldsSurvivesTheRoundTrip) {
  std::string text;
  AppendCsvRow(text, {"MISC"});
  AppendCsvRow(text, {""});
  AppendCsvRow(text, {"x"});
  CsvFile file = ReadCsv(text);
  ASSERT_EQ(file.records.size(), 2u);
  EXPECT_EQ(file.records[0].fields, CsvRow{""});
}

}  // namespace
}  // namespace phonedb
