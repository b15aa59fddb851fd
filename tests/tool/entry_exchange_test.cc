// Entries taken out by export and brought back by import: nothing is lost on the way, and
// the entry date follows the write's rule.
#include <gtest/gtest.h>

#include "entry/entry_image.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

class EntryExchangeTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { WriteEntries(from.path(), SampleEntries(), clock); }

  // Exports `from` in the test's format to a file and imports it into `to`.
  CommandResult Exchange(FixedClock& importClock) {
    const std::string file = from.File(std::string("entries.") + GetParam());
    CommandResult exported = RunToolHere(
        {"export", "--directory", from.path(), "--format", GetParam(), "--output", file}, clock);
    EXPECT_EQ(exported.exitStatus, 0) << exported.err;
    return RunToolHere({"import", "--directory", to.path(), file}, importClock);
  }

  TempDir from;
  TempDir to;
  FixedClock clock;  // 15 March 1995 for the writes, the export and the import alike
};

// With the same day for the writes and the import, the stored records are the same bytes,
// the date bytes included.
TEST_P(EntryExchangeTest, ImportGivesBackTheStoredRecords) {
  CommandResult imported = Exchange(clock);
  ASSERT_EQ(imported.exitStatus, 0) << imported.err;
  EXPECT_EQ(imported.out, "written 4, updated 0, skipped 0, refused 0\n");
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(StoredRecords(to.path()), StoredRecords(from.path()));
  EXPECT_EQ(ReadFile(to.File("phno2key.txt")), ReadFile(from.File("phno2key.txt")));
  EXPECT_EQ(DirectoryProblemsOf(to.path()), "");
}

// An import is a write on the day of the import: an older date in the file gives way to
// today, a later one stays (the rule of WriteEntry).
TEST_P(EntryExchangeTest, ImportDatesTheEntriesTheDayOfImportUnlessTheirDateIsLater) {
  FixedClock later("07", "04", "2001");
  ASSERT_EQ(Exchange(later).exitStatus, 0);
  std::vector<std::string> records = StoredRecords(to.path());
  ASSERT_FALSE(records.empty());
  for (const std::string& record : records) {
    std::string date = record.substr(11 + kWeekdayOffset, kDateBytesLength);
    EXPECT_EQ(date, std::string({4, 7, 4, 20, 1})) << record.substr(0, 10);  // a Wednesday
  }
  EXPECT_EQ(StoredRecords(to.path(), true), StoredRecords(from.path(), true));

  TempDir again;
  FixedClock earlier("01", "02", "1990");
  const std::string file = to.File("again.csv");
  ASSERT_EQ(RunToolHere({"export", "--directory", to.path(), "--format", "csv", "--output", file},
                        earlier)
                .exitStatus,
            0);
  ASSERT_EQ(RunToolHere({"import", "--directory", again.path(), file}, earlier).exitStatus, 0);
  EXPECT_EQ(StoredRecords(again.path()), StoredRecords(to.path()));
}

INSTANTIATE_TEST_SUITE_P(Formats, EntryExchangeTest, ::testing::Values("csv", "vcard"));

TEST(EntryExportTest, TextIsTheListingOfEveryEntryInKeyOrder) {
  TempDir dir;
  FixedClock clock;
  WriteEntries(dir.path(), {{{0, "B"}, {1, "Caf\x82"}}, {{0, "A"}, {15, "4165551234"}}}, clock);
  CommandResult result =
      RunToolHere({"export", "--directory", dir.path(), "--format", "text"}, clock);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const std::string date =
      "DATE OF RECORD ENTRY  WEEKDAY = Wednesday\nMONTH = March\nDAY = 15\nYEAR = 1995\n\n";
  EXPECT_EQ(result.out,
            "KEY = A         \nPHONE LINE 1 = 416-555-1234\nTHIS RECORD'S KEY = A\n" + date +
                "KEY = B         \nLAST NAME = Caf\xC3\xA9\nTHIS RECORD'S KEY = B\n" + date);
}

TEST(EntryExportTest, CsvHasTheCaptionsAndOneQuotedRowPerEntry) {
  TempDir dir;
  FixedClock clock;
  WriteEntries(dir.path(), {{{0, "K"}, {1, "O'Neil, Jr"}, {29, "say \"hi\""}}}, clock);
  CommandResult result =
      RunToolHere({"export", "--directory", dir.path(), "--format", "csv"}, clock);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out.substr(0, result.out.find("\r\n")),
            "KEY,LAST NAME,FIRST NAME,2ND NAME,THIRD NAME,BUILDING NO,STREET 1ST NAME,STREET 2ND "
            "NAME,APT,CITY,POST OFFICE'S CITY,METRO AREA,PROVINCE OR STATE,COUNTRY,POSTAL "
            "CODE,PHONE LINE 1,PHONE LINE 2,PHONE LINE 3,FAX,THIS RECORD'S KEY,ASSOCIATED KEY "
            "1,ASSOCIATED KEY 2,ASSOCIATED KEY 3,ASSOCIATED KEY 4,ASSOCIATED KEY 5,ASSOCIATED KEY "
            "6,ASSOCIATED KEY 7,ASSOCIATED KEY 8,ASSOCIATED KEY 9,MISC,DATE OF RECORD ENTRY  "
            "WEEKDAY,MONTH,DAY,YEAR");
  EXPECT_NE(result.out.find("\r\nK,\"O'Neil, Jr\",,"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(",\"say \"\"hi\"\"\",Wednesday,March,15,1995\r\n"), std::string::npos)
      << result.out;
}

TEST(EntryExportTest, OutputFileIsReplacedWholeAndEmptyStoreGivesNoEntries) {
  TempDir dir;
  FixedClock clock;
  WriteEntries(dir.path(), {}, clock);
  WriteFile(dir.File("out.vcf"), "old contents");
  CommandResult result = RunToolHere(
      {"export", "--directory", dir.path(), "--format", "vcard", "--output", dir.File("out.vcf")},
      clock);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(ReadFile(dir.File("out.vcf")), "");
  result = RunToolHere({"export", "--directory", dir.path(), "--format", "csv", "--output",
                        dir.File("missing/out.csv")},
                       clock);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(
      result.err.find("phonedb-tool: cannot create a file beside " + dir.File("missing/out.csv")),
      std::string::npos)
      << result.err;
}

// A store whose tree cannot be read gives no export at all, and find and show say why.
TEST(EntryExportTest, DamagedStoreIsReportedAndNothingWritten) {
  TempDir dir;
  FixedClock clock;
  WriteEntries(dir.path(), SampleEntries(), clock);
  std::string bytes = ReadFile(dir.File("database"));
  const size_t root = 1024u * static_cast<unsigned char>(bytes[8]);
  bytes[root] = '\xFF';  // the root leaf's count: -1
  bytes[root + 1] = '\xFF';
  WriteFile(dir.File("database"), bytes);
  const std::string message =
      "phonedb-tool: the store cannot be read (status -1): run "
      "phonedb-tool check\n";
  for (std::vector<std::string> job :
       {std::vector<std::string>{"export", "--format", "csv", "--output", dir.File("out.csv")},
        {"find", "smith"}}) {
    SCOPED_TRACE(job[0]);
    job.insert(job.begin() + 1, {"--directory", dir.path()});
    CommandResult result = RunToolHere(job, clock);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, message);
  }
  EXPECT_FALSE(FileExists(dir.File("out.csv")));
  CommandResult shown = RunToolHere({"show", "--directory", dir.path(), "SMITH"}, clock);
  EXPECT_EQ(shown.exitStatus, 1);
  EXPECT_EQ(shown.err, message);
}

}  // namespace
}  // namespace phonedb::testing
