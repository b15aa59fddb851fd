// import: what it writes, skips and refuses, and files it cannot read.
#include <gtest/gtest.h>

#include <algorithm>

#include "entry/entry_image.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

const std::string kHeader = "KEY,LAST NAME,FIRST NAME,PHONE LINE 1,MISC\r\n";

class ImportTest : public ::testing::Test {
 protected:
  CommandResult Import(const std::string& contents, std::vector<std::string> options = {}) {
    WriteFile(input, contents);
    std::vector<std::string> args = {"import", "--directory", dir.path(), input};
    args.insert(args.end(), options.begin(), options.end());
    return RunToolHere(args, clock);
  }

  TempDir dir;
  TempDir files;
  std::string input = files.File("in.csv");
  FixedClock clock;
};

// Files the readers cannot read whole: each problem with its line (and card), and nothing
// written, not even an empty store.
TEST_F(ImportTest, FileThatCannotBeReadWritesNothing) {
  struct Case {
    const char* name;
    std::string contents;
    std::string message;
  };
  const Case cases[] = {
      {"unbalanced quote", kHeader + "A,Smith,John,,\"never closed\r\nB,Jones,,,\r\n", "line 2: "},
      {"wrong column count", kHeader + "A,Smith,John\r\nB,Jones,,,\r\n", "line 2: "},
      {"column that is no field", "KEY,EMAIL\r\nA,a@b.c\r\n",
       "line 1: the column \"EMAIL\" is not a field"},
      {"header of nothing known", "a,b,c\r\n1,2,3\r\n", "line 1: the header names no field"},
      {"vCard without END",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A B\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:C D\r\n"
       "END:VCARD\r\n",
       "card 1 (line "},
      {"vCard line that is no content line",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A B\r\njunk\r\nEND:VCARD\r\n", "card 1 (line 4)"},
      {"empty file", "", "line 1: the file is empty"},
      {"blank lines only", "\r\n\r\n", "line 1: the file is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandResult result = Import(c.contents);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("phonedb-tool: " + input + ": " + c.message), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(input + ": not imported: nothing was written\n"), std::string::npos)
        << result.err;
    EXPECT_FALSE(FileExists(dir.File("database")));
    EXPECT_FALSE(FileExists(dir.File("phno2key.txt")));
  }
}

// With --strict, entries that cannot be written unchanged are refused one by one with their
// line or card and the reason; the others are written, and the store and the index agree
// afterwards.
TEST_F(ImportTest, StrictRefusesAnEntryThatCannotBeWrittenUnchanged) {
  struct Case {
    const char* name;
    std::string row;
    std::string message;
  };
  const Case cases[] = {
      {"overlong field", "B," + std::string(27, 'x') + ",,,",
       "line 3: refused: LAST NAME has 27 characters, the field holds 26"},
      {"names too long together", "B," + std::string(26, 'x') + "," + std::string(26, 'y') + ",,",
       "line 3: refused: First 4 items too long"},
      {"byte that is not UTF-8", "B,Jo\xFFnes,,,",
       "line 3: refused: holds what an entry cannot: a byte that is not UTF-8"},
      {"letter outside code page 437", "B,Kowalski,\xC5\x81ukasz,,",
       "line 3: refused: holds what an entry cannot: \"\xC5\x81\" (without --strict"},
      {"line break", "B,Jones,,,\"two\nlines\"",
       "line 3: refused: holds what an entry cannot: a line break"},
      {"MISC too long", "B,Jones,,," + std::string(142, 'm'),
       "line 3: refused: MISC has 142 characters, the field holds 141"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir target;
    WriteFile(input, kHeader + "A,Smith,John,4165551234,\r\n" + c.row + "\r\nC,Brown,,,\r\n");
    CommandResult result =
        RunToolHere({"import", "--directory", target.path(), input, "--strict"}, clock);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, "written 2, updated 0, skipped 0, refused 1\n");
    EXPECT_EQ(result.err.rfind("phonedb-tool: " + input + ": " + c.message, 0), 0u) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    std::vector<std::string> records = StoredRecords(target.path());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].substr(0, 10), "A         ");
    EXPECT_EQ(records[1].substr(0, 10), "C         ");
    EXPECT_EQ(DirectoryProblemsOf(target.path()), "");
  }
}

// Without --strict the same entries are written: what does not fit is kept as far as it
// can be, and each change is reported on its line; the exit status stays 0.
TEST_F(ImportTest, WhatDoesNotFitIsKeptAsFarAsItCanBeAndReported) {
  struct Case {
    const char* name;
    std::string row;
    std::string stored;  // the lines of `show` that must be there
    std::string report;  // the report after "line 3: "
  };
  const Case cases[] = {
      {"overlong field", "B," + std::string(27, 'x') + ",,,",
       "LAST NAME = " + std::string(26, 'x') + "\n",
       "LAST NAME cut to 26 characters, left out: \"x\""},
      {"overlong field cut at a word", "B,Fitzwilliam-Smythe Worthington,,,",
       "LAST NAME = Fitzwilliam-Smythe\n",
       "LAST NAME cut to 18 characters, left out: \"Worthington\""},
      {"names too long together", "B," + std::string(26, 'x') + "," + std::string(26, 'y') + ",,",
       "LAST NAME = " + std::string(26, 'x') + "\nFIRST NAME = " + std::string(14, 'y') + "\n",
       "FIRST NAME cut to 14 characters, left out: \"" + std::string(12, 'y') + "\""},
      // The report shows the byte as U+FFFD, and a control character too: a message never
      // sends the terminal what a file holds.
      {"byte that is not UTF-8", "B,Jo\xFFnes,,,", "LAST NAME = Jo?nes\n",
       "LAST NAME: \"Jo\xEF\xBF\xBDnes\" stored as \"Jo?nes\""},
      {"escape sequence", "B,Jo\x1B[2Jnes,,,", "LAST NAME = Jo?[2Jnes\n",
       "LAST NAME: \"Jo\xEF\xBF\xBD[2Jnes\" stored as \"Jo?[2Jnes\""},
      {"letter outside code page 437", "B,Kowalski,\xC5\x81ukasz,,", "FIRST NAME = Lukasz\n",
       "FIRST NAME: \"\xC5\x81ukasz\" stored as \"Lukasz\""},
      {"short number", "B,Jones,,555-1234,", "MISC = home 555-1234\n", ""},
      {"number of another country", "B,Jones,,+45 32 12 34 56,", "MISC = home +45 32 12 34 56\n",
       ""},
      {"extension", "B,Jones,,212-555-0199 ext 22,", "MISC = home 212-555-0199 ext 22\n", ""},
      {"line breaks", "B,Jones,,,\"two\r\n\r\n  lines\"", "MISC = two; lines\n", ""},
      {"MISC too long", "B,Jones,,," + std::string(130, 'm') + " " + std::string(20, 'n'),
       "MISC = " + std::string(130, 'm') + "\n",
       "MISC cut to 130 characters, left out: \"" + std::string(20, 'n') + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir target;
    WriteFile(input, kHeader + "A,Smith,John,4165551234,\r\n" + c.row + "\r\nC,Brown,,,\r\n");
    CommandResult result = RunToolHere({"import", "--directory", target.path(), input}, clock);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "written 3, updated 0, skipped 0, refused 0\n");
    const std::string expectedErr =
        c.report.empty() ? "" : "phonedb-tool: " + input + ": line 3: " + c.report + "\n";
    EXPECT_EQ(result.err, expectedErr);
    CommandResult shown = RunToolHere({"show", "--directory", target.path(), "B"}, clock);
    EXPECT_NE(shown.out.find(c.stored), std::string::npos) << shown.out;
    EXPECT_EQ(DirectoryProblemsOf(target.path()), "");
  }
}

// The tool's own files hold numbers as entries do: ten digits with any area code (F2 stores
// nine digits with a 0 in front) stay in their field.
TEST_F(ImportTest, OwnFilesKeepTheNumbersEntriesHold) {
  ASSERT_EQ(Import(kHeader + "A,Smith,,041-655-5123,\r\n").exitStatus, 0);
  ASSERT_EQ(Import("BEGIN:VCARD\r\nVERSION:3.0\r\nX-PHONEDB-KEY:B\r\nN:Lee;;;;\r\n"
                   "TEL;TYPE=CELL,VOICE:100-555-0000\r\nEND:VCARD\r\n")
                .exitStatus,
            0);
  EXPECT_NE(RunToolHere({"show", "--directory", dir.path(), "A"}, clock)
                .out.find("PHONE LINE 1 = 041-655-5123\n"),
            std::string::npos);
  EXPECT_NE(RunToolHere({"show", "--directory", dir.path(), "B"}, clock)
                .out.find("PHONE LINE 3 = 100-555-0000\n"),
            std::string::npos);
}

TEST_F(ImportTest, ExistingKeyIsSkippedUnlessReplaced) {
  ASSERT_EQ(Import(kHeader + "a,Smith,John,4165551234,first\r\n").exitStatus, 0);
  const std::string second = kHeader + "A,Smith,John,4165559999,second\r\n";
  CommandResult skipped = Import(second);
  EXPECT_EQ(skipped.exitStatus, 1);
  EXPECT_EQ(skipped.out, "written 0, updated 0, skipped 1, refused 0\n");
  EXPECT_EQ(skipped.err, "phonedb-tool: " + input +
                             ": line 2: skipped: an entry with the key A exists (--replace "
                             "replaces it)\n");
  EXPECT_NE(ReadFile(dir.File("phno2key.txt")).find("4165551234 A"), std::string::npos);

  CommandResult replaced = Import(second, {"--replace"});
  EXPECT_EQ(replaced.exitStatus, 0) << replaced.err;
  EXPECT_EQ(ReadFile(dir.File("phno2key.txt")), "4165559999 A         \r\n");
  EXPECT_NE(RunToolHere({"show", "--directory", dir.path(), "A"}, clock).out.find("MISC = second"),
            std::string::npos);
  EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
}

TEST_F(ImportTest, EntryWithoutKeyGetsOneFromItsNameNotTakenInTheStore) {
  ASSERT_EQ(Import(kHeader + ",Smith,John,,\r\n,smith,Anna,,\r\n,,M\xC3\xBCller,,\r\n,,,,x\r\n")
                .exitStatus,
            0);
  std::vector<std::string> keys;
  for (const std::string& record : StoredRecords(dir.path())) keys.push_back(record.substr(0, 10));
  EXPECT_EQ(keys,
            (std::vector<std::string>{"ENTRY     ", "MULLER    ", "SMITH     ", "SMITH2    "}));
}

// What abook writes: its csv layout (no header) and its vCards (2.1 forms).
TEST_F(ImportTest, AbookCsvIsRead) {
  CommandResult result = Import(
      "\"John Smith\",\"j@x.org\",\"416-555-1234\",\"likes tea, not coffee\",\"jo\"\n"
      "\"Anna Maria Jones\",\"\",\"\",\"\",\"\"\n");
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "written 2, updated 0, skipped 0, refused 0\n");
  EXPECT_EQ(result.err, "phonedb-tool: " + input + ": line 1: left out: the nick\n");
  CommandResult shown = RunToolHere({"show", "--directory", dir.path(), "SMITH"}, clock);
  EXPECT_NE(shown.out.find("LAST NAME = Smith\nFIRST NAME = John\n"), std::string::npos);
  EXPECT_NE(shown.out.find("PHONE LINE 1 = 416-555-1234\n"), std::string::npos);
  EXPECT_NE(shown.out.find("MISC = j@x.org; likes tea, not coffee\n"), std::string::npos)
      << shown.out;
  shown = RunToolHere({"show", "--directory", dir.path(), "JONES"}, clock);
  EXPECT_NE(shown.out.find("LAST NAME = Jones\nFIRST NAME = Anna Maria\n"), std::string::npos);
}

TEST_F(ImportTest, VCardsOfOtherProgramsAreRead) {
  CommandResult result = Import(
      "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Anna Jones\r\nEMAIL:anna@example.org\r\n"
      "TEL;VALUE=uri;TYPE=cell:tel:+1-416-555-3000\r\n"
      "TEL;TYPE=work:416-555-2000\r\nTEL;TYPE=fax:416-555-9999\r\nTEL:416-555-1000\r\n"
      "TEL:416-555-0001\r\n"
      "ADR:;;17 Queen Street West;Toronto;ON;M5H 2N2;Canada\r\nEND:VCARD\r\n");
  // What an entry has no field for goes to MISC.
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  CommandResult shown = RunToolHere({"show", "--directory", dir.path(), "JONES"}, clock);
  ASSERT_EQ(shown.exitStatus, 0);
  EXPECT_EQ(result.err, "") << result.err;
  EXPECT_NE(
      shown.out.find("LAST NAME = Jones\nFIRST NAME = Anna\nBUILDING NO = 17\n"
                     "STREET 1ST NAME = Queen Street West\nCITY = Toronto\n"
                     "PROVINCE OR STATE = ON\nCOUNTRY = Canada\nPOSTAL CODE = M5H 2N2\n"
                     "PHONE LINE 1 = 416-555-1000\nPHONE LINE 2 = 416-555-2000\n"
                     "PHONE LINE 3 = 416-555-3000\nFAX = 416-555-9999\n"
                     "THIS RECORD'S KEY = JONES\nMISC = anna@example.org; tel 416-555-0001\n"),
      std::string::npos)
      << shown.out;
}

}  // namespace
}  // namespace phonedb::testing

namespace phonedb::testing {
namespace {

// Importing the same cards again: each goes to the entry the first import made of it.
class ReimportTest : public ImportTest {
 protected:
  CommandResult ImportInto(const std::string& directory, const std::string& contents,
                           std::vector<std::string> options = {}) {
    WriteFile(input, contents);
    std::vector<std::string> args = {"import", "--directory", directory, input};
    args.insert(args.end(), options.begin(), options.end());
    return RunToolHere(args, clock);
  }
  static std::vector<std::string> Keys(const std::string& directory) {
    std::vector<std::string> keys;
    for (const std::string& record : StoredRecords(directory)) keys.push_back(record.substr(0, 10));
    return keys;
  }
};

TEST_F(ReimportTest, CardsWithoutKeyAreUpdatedInsteadOfDoubled) {
  struct Case {
    const char* name;
    std::string first;   // the file imported first
    std::string second;  // the same cards as another export gives them
    std::string lines;   // what import-keys.txt then holds
  };
  const Case cases[] = {
      {"by UID",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a-1\r\nFN:Anna Smith\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a-2\r\nFN:Anna Smith\r\nEND:VCARD\r\n",
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a-2\r\nFN:Anna Smith-Jones\r\nNOTE:moved\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:a-1\r\nFN:Anna Smith\r\nEND:VCARD\r\n",
       "SMITH      uid a-1\nSMITH2     uid a-2\n"},
      {"by names and first number",
       "First Name,Last Name,Mobile Phone,Notes\r\nAnna,Smith,416-555-1234,\r\n"
       "Anna,Smith,416-555-9999,\r\n",
       "First Name,Last Name,Mobile Phone,Notes\r\nAnna,Smith,416-555-9999,moved\r\n"
       "Anna,Smith,416-555-1234,\r\n",
       "SMITH      name smith|anna|||4165551234\nSMITH2     name smith|anna|||4165559999\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir target;
    CommandResult first = ImportInto(target.path(), c.first);
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out, "written 2, updated 0, skipped 0, refused 0\n");
    EXPECT_EQ(ReadFile(target.File("import-keys.txt")), c.lines);
    CommandResult second = ImportInto(target.path(), c.second);
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_EQ(second.out, "written 0, updated 2, skipped 0, refused 0\n");
    EXPECT_EQ(Keys(target.path()), (std::vector<std::string>{"SMITH     ", "SMITH2    "}));
    CommandResult shown = RunToolHere({"show", "--directory", target.path(), "SMITH2"}, clock);
    EXPECT_NE(shown.out.find("MISC = moved\n"), std::string::npos) << shown.out;
    EXPECT_EQ(ReadFile(target.File("import-keys.txt")), c.lines);
    EXPECT_EQ(DirectoryProblemsOf(target.path()), "");
    EXPECT_EQ(RunToolHere({"check", "--directory", target.path()}, clock).exitStatus, 0);
  }
}

// A card whose key import-keys.txt knows and the store does not hold (its entry was purged,
// or an import stopped before it) goes to that key; a card with a key of its own is not in
// the file and follows --replace.
TEST_F(ReimportTest, AKeyTheStoreDoesNotHoldIsWrittenAgain) {
  WriteFile(dir.File("import-keys.txt"), "SMITH9     uid u-1\n");
  const std::string cards =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u-1\r\nFN:Anna Smith\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:3.0\r\nX-PHONEDB-KEY:OWN\r\nFN:Bo Lee\r\nEND:VCARD\r\n";
  CommandResult first = ImportInto(dir.path(), cards);
  ASSERT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_EQ(first.out, "written 2, updated 0, skipped 0, refused 0\n");
  EXPECT_EQ(Keys(dir.path()), (std::vector<std::string>{"OWN       ", "SMITH9    "}));
  EXPECT_EQ(ReadFile(dir.File("import-keys.txt")), "SMITH9     uid u-1\n");
  CommandResult again = ImportInto(dir.path(), cards);
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_EQ(again.out, "written 0, updated 1, skipped 1, refused 0\n");
  CommandResult replaced = ImportInto(dir.path(), cards, {"--replace"});
  EXPECT_EQ(replaced.out, "written 0, updated 2, skipped 0, refused 0\n");
}

// A key import-keys.txt keeps for a card is not given to another card, even while the store
// does not hold it.
TEST_F(ReimportTest, AKeptKeyIsNotGivenToAnotherCard) {
  WriteFile(dir.File("import-keys.txt"), "SMITH      uid u-9\n");
  CommandResult result = ImportInto(dir.path(), kHeader + ",Smith,Anna,,\r\n");
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(Keys(dir.path()), (std::vector<std::string>{"SMITH2    "}));
  EXPECT_EQ(ReadFile(dir.File("import-keys.txt")),
            "SMITH      uid u-9\nSMITH2     name smith|anna|||\n");
}

// Cards a later import adds go at the end of import-keys.txt, in a run of their own in key
// order, until the file holds eight runs; the import after that writes it whole, in one run.
// Every run is read: the cards of each are updated, not doubled.
TEST_F(ReimportTest, CardsAddedLaterGoAtTheEndOfTheKeysFileUntilItHoldsEightRuns) {
  const std::vector<std::string> names = {"Smith", "Ross",  "Park", "Moore", "Lee",
                                          "King",  "Jones", "Hall", "Gray"};
  std::string runs;  // the file's lines, as each import added them
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    CommandResult added = ImportInto(dir.path(), kHeader + "," + names[i] + ",Al,,\r\n");
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    EXPECT_EQ(added.out, "written 1, updated 0, skipped 0, refused 0\n");
    std::string key = names[i];
    std::transform(key.begin(), key.end(), key.begin(), ::toupper);
    std::string name = names[i];
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    runs += key + std::string(11 - key.size(), ' ') + "name " + name + "|al|||\n";
    if (i < 8) {
      EXPECT_EQ(ReadFile(dir.File("import-keys.txt")), runs);
    }
  }
  // The ninth import found eight runs: the file is one run again.
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = runs.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(runs.substr(start, end + 1 - start));
  std::sort(lines.begin(), lines.end());
  std::string sorted;
  for (const std::string& line : lines) sorted += line;
  EXPECT_EQ(ReadFile(dir.File("import-keys.txt")), sorted);
  std::string all = kHeader;
  for (const std::string& name : names) all += "," + name + ",Al,,\r\n";
  CommandResult again = ImportInto(dir.path(), all);
  EXPECT_EQ(again.out, "written 0, updated 9, skipped 0, refused 0\n");
  EXPECT_EQ(Keys(dir.path()).size(), names.size());
  EXPECT_EQ(RunToolHere({"check", "--directory", dir.path()}, clock).exitStatus, 0);
}

// A damaged import-keys.txt: check names each bad line; the import uses the good ones, says
// which it passed over, and writes the file afresh.
TEST_F(ReimportTest, BadLinesOfTheKeysFileAreReportedAndDropped) {
  ASSERT_EQ(ImportInto(dir.path(), kHeader + ",Smith,John,,\r\n").exitStatus, 0);
  WriteFile(dir.File("import-keys.txt"), "SMITH      name smith|john|||\ngarbage\n");
  CommandResult checked = RunToolHere({"check", "--directory", dir.path()}, clock);
  EXPECT_EQ(checked.exitStatus, 1);
  EXPECT_NE(checked.out.find("import-keys.txt: line 2: shorter than a key and a blank\n"),
            std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("problems 1\n"), std::string::npos) << checked.out;
  CommandResult again = ImportInto(dir.path(), kHeader + ",Smith,John,,\r\n,Brown,Al,,\r\n");
  EXPECT_EQ(again.out, "written 1, updated 1, skipped 0, refused 0\n");
  EXPECT_EQ(again.err,
            "phonedb-tool: import-keys.txt: line 2: shorter than a key and a blank (the line is "
            "not used)\n");
  EXPECT_EQ(ReadFile(dir.File("import-keys.txt")),
            "BROWN      name brown|al|||\nSMITH      name smith|john|||\n");
  EXPECT_EQ(RunToolHere({"check", "--directory", dir.path()}, clock).exitStatus, 0);
}

}  // namespace
}  // namespace phonedb::testing
