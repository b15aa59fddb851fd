#include "output/print_entries.h"

#include <gtest/gtest.h>

#include "editor/entry_commands.h"
#include "output/listing.h"
#include "support/program_fixture.h"

namespace phonedb {
namespace {

using testing::ProgramFixture;

// The listing of an entry that holds nothing but its key, as the store gives it back: the
// key, this record's key and the four date lines of the fixed clock's day, 15 March 1995.
std::string KeyOnlyListing(const std::string& key) {
  std::string padded = key + std::string(10 - key.size(), ' ');
  return "KEY = " + padded + "\r\n" + "THIS RECORD'S KEY = " + key + "\r\n" +
         "DATE OF RECORD ENTRY  WEEKDAY = Wednesday\r\n" + "MONTH = March\r\n" + "DAY = 15\r\n" +
         "YEAR = 1995\r\n" + "\r\n";
}

class PrintEntriesTest : public ::testing::Test {
 protected:
  PrintEntriesTest() { f.OpenStore(); }

  void Write(const std::string& key, int field = 0, const std::string& value = "") {
    Program& program = f.program;
    program.screen.entry = BlankEntry(program.entries.fields);
    f.SetField(0, key);
    if (field != 0) f.SetField(field, value);
    WriteCommand(program.screen);
    ASSERT_EQ(f.screen.Text(3, 55, 7), "Written");
  }
  void Print(const std::vector<std::string>& keys = {"\r"}) {
    f.keyboard.Add(keys);
    f.screen.Clear();
    PrintAllEntries(f.program.screen);
  }
  // The screen's rows from the first one, trailing blanks removed, up to the last non-empty.
  std::vector<std::string> ScreenLines() const {
    std::vector<std::string> lines;
    for (int row = 1; row <= 25; ++row) lines.push_back(f.screen.TrimmedRow(row));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  ProgramFixture f;
};

TEST_F(PrintEntriesTest, EmptyStoreSendsNothingNotEvenAFormFeed) {
  Print();
  EXPECT_EQ(f.printer.output, "");
  EXPECT_EQ(ScreenLines(), (std::vector<std::string>{"Searching for records...", "No records found",
                                                     "Hit any key to continue >"}));
  EXPECT_EQ(f.keyboard.Remaining(), 0u);
}

TEST_F(PrintEntriesTest, EntriesGoToThePrinterInKeyOrderWithOneFormFeed) {
  Write("BETA");
  Write("ALPHA");
  Print();
  EXPECT_EQ(f.printer.output, KeyOnlyListing("ALPHA") + KeyOnlyListing("BETA") + "\f");
  EXPECT_EQ(ScreenLines(),
            (std::vector<std::string>{"Searching for records...", "All records printed.",
                                      "Hit any key to continue >"}));
  // The editor opens on an empty form afterwards.
  EXPECT_EQ(f.Field(0), "");
  EXPECT_EQ(f.Field(30), "");
}

TEST_F(PrintEntriesTest, LongMiscIsOneUnbrokenLine) {
  Write("LONG", 29, std::string(141, 'm'));
  Print();
  std::string line = "MISC = " + std::string(141, 'm') + "\r\n";
  EXPECT_EQ(line.size(), 150u);  // 148 characters and the line end
  EXPECT_NE(f.printer.output.find("\r\n" + line), std::string::npos);
}

TEST_F(PrintEntriesTest, FailingPrinterMovesTheRestToTheScreen) {
  Write("AAA");
  Write("BBB");
  Write("CCC");
  // The device gives up inside the second entry's first chunk.
  f.printer.failAfterBytes = static_cast<long>(KeyOnlyListing("AAA").size()) + 20;
  Print({"\r", "\r", "\r"});
  EXPECT_EQ(f.printer.output.substr(0, KeyOnlyListing("AAA").size()), KeyOnlyListing("AAA"));
  EXPECT_EQ(f.printer.output.find('\f'), std::string::npos);
  std::vector<std::string> lines = ScreenLines();
  std::vector<std::string> expected = {"Searching for records...", "Check the printer.",
                                       "Printing on CRT...",
                                       "Hit any key to continue or X to quit >", ""};
  // On the screen an entry shows as its lines and an empty line; for the second entry that
  // is the whole failed chunk, then the closing chunk.
  auto showEntry = [&](const std::string& key) {
    for (const std::string& line :
         {"KEY = " + key, "THIS RECORD'S KEY = " + key,
          std::string("DATE OF RECORD ENTRY  WEEKDAY = Wednesday"), std::string("MONTH = March"),
          std::string("DAY = 15"), std::string("YEAR = 1995"), std::string()}) {
      expected.push_back(line);
    }
  };
  showEntry("BBB");
  expected.push_back("Hit any key to continue or X to quit >");
  expected.push_back("");
  showEntry("CCC");
  expected.push_back("All records printed.");
  expected.push_back("Hit any key to continue >");
  EXPECT_EQ(lines, expected);
}

TEST_F(PrintEntriesTest, XAtAPromptEndsTheRunAndTheNextRunTriesThePrinterAgain) {
  Write("AAA");
  Write("BBB");
  f.printer.failAfterBytes = 0;
  Print({"x"});
  EXPECT_EQ(f.keyboard.Remaining(), 0u);
  std::vector<std::string> lines = ScreenLines();
  EXPECT_EQ(lines.back(), "Hit any key to continue or X to quit >");
  EXPECT_EQ(f.Field(0), "");

  f.printer.failAfterBytes = -1;
  Print();
  EXPECT_EQ(f.printer.opens, 2);
  EXPECT_EQ(f.printer.output, KeyOnlyListing("AAA") + KeyOnlyListing("BBB") + "\f");
}

TEST(ListingTest, ChunksHoldAtMost255CharactersAndEndWithALoneCarriageReturn) {
  ProgramFixture f;
  for (int field = 0; field <= 33; ++field) {
    f.SetField(field, std::string(static_cast<size_t>(f.program.entries.fields[field].width), 'x'));
  }
  const std::vector<std::string> chunks =
      BuildListing(f.program.entries.fields, f.program.screen.entry);
  ASSERT_EQ(chunks.size(), 7u);
  std::string joined;
  for (const std::string& chunk : chunks) {
    EXPECT_LE(chunk.size(), kMaxChunkLength);
    joined += chunk;
  }
  EXPECT_EQ(chunks.back(), "\r");
  EXPECT_EQ(joined.substr(0, 17), "KEY = xxxxxxxxxx\r");
  EXPECT_EQ(std::count(joined.begin(), joined.end(), '\r'), 35);
}

}  // namespace
}  // namespace phonedb
