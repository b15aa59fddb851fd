// The commands F1, F2, F4 and F5 on real store and index files.
#include "editor/entry_commands.h"

#include <gtest/gtest.h>

#include "entry/write_entry.h"
#include "form/entry_form.h"
#include "support/directory_check.h"
#include "support/program_fixture.h"

namespace phonedb {
namespace {

using testing::DirectoryProblems;
using testing::IndexRecords;
using testing::NumberAndKey;
using testing::ProgramFixture;

class StoreCommandsTest : public ::testing::Test {
 protected:
  StoreCommandsTest() { f.OpenStore(); }
  ~StoreCommandsTest() override { EXPECT_EQ(DirectoryProblems(f.program), ""); }

  std::string Status() const { return f.screen.Text(3, 55, 25); }
  std::string StatusText() const {
    std::string text = Status();
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  // Fills the form with an entry under `key` and writes it with F2.
  void WriteSample(const std::string& key, const std::string& phone = "") {
    f.program.screen.entry = BlankEntry(f.program.entries.fields);
    f.SetField(0, key);
    f.SetField(1, "Name of " + key);
    f.SetField(15, phone);
    WriteCommand(f.program.screen);
    ASSERT_EQ(StatusText(), "Written");
  }
  Program& program() { return f.program; }

  ProgramFixture f;
};

TEST_F(StoreCommandsTest, LowerCaseKeyIsStoredAndReadUnderUpperCase) {
  f.SetField(0, "smith");
  f.SetField(1, "Smith");
  f.SetField(5, "0012");
  f.SetField(15, "(416) 555-1234");
  WriteCommand(program().screen);
  EXPECT_EQ(StatusText(), "Written");
  EXPECT_EQ(f.Field(0), "SMITH");
  EXPECT_EQ(f.screen.Text(3, 8, 10), "SMITH     ");
  EXPECT_EQ(f.Field(5), "12");
  EXPECT_EQ(f.Field(15), "416-555-1234");
  EXPECT_EQ(f.Field(19), "SMITH");
  EXPECT_EQ(f.Field(30), "Wednesday");

  program().screen.entry = BlankEntry(program().entries.fields);
  f.SetField(0, "smith");
  ReadCommand(program().screen);
  EXPECT_EQ(StatusText(), "Read successfully");
  EXPECT_EQ(f.Field(0), "SMITH");
  EXPECT_EQ(f.Field(1), "Smith");
  EXPECT_EQ(f.Field(15), "416-555-1234");
  EXPECT_EQ(f.screen.Text(14, 17, 12), "416-555-1234");
  EXPECT_EQ(f.screen.CursorRow(), program().screen.editor.cursorRow);
  EXPECT_EQ(f.screen.CursorColumn(), program().screen.editor.cursorColumn);
}

TEST_F(StoreCommandsTest, RewritingReplacesTheEntrysNumbersInTheIndex) {
  WriteSample("K1", "4165551234");
  WriteSample("K2", "4165551234");
  WriteSample("K1", "9055550000");
  std::vector<NumberAndKey> expected = {{"4165551234", "K2        "}, {"9055550000", "K1        "}};
  EXPECT_EQ(IndexRecords(program()), expected);
  WriteSample("K1", "9055550000");
  EXPECT_EQ(IndexRecords(program()), expected);
}

TEST_F(StoreCommandsTest, TheStoredRecordHoldsTheImageByteForByte) {
  const std::vector<std::pair<int, std::string>> typed = {
      {0, "smith"},           {1, "  Smith "},   {2, "John"},   {3, "J"},       {5, "0012A"},
      {6, " Main Street "},   {7, "avenue"},     {8, "#7"},     {9, "Toronto"}, {14, "M5V 1A1"},
      {15, "(416) 555-1234"}, {17, "416555123"}, {20, "JONES"}, {29, "friend"}};
  for (const auto& [field, value] : typed) f.SetField(field, value);
  WriteCommand(program().screen);
  ASSERT_EQ(StatusText(), "Written");

  auto bytes = [](std::initializer_list<int> values) {
    std::string text;
    for (int value : values) text.push_back(static_cast<char>(value));
    return text;
  };
  using namespace std::string_literals;
  const std::string expected =
      "Smith\0John\0J\0\0"s + std::string(30, ' ') + bytes({0, 0, 0, 12}) + "Main Street" +
      std::string(19, ' ') + bytes({1, 0, 0, 7}) + "Toronto\0\0\0\0\0M5V 1A1\0"s +
      std::string(96, ' ') + bytes({41, 65, 55, 12, 34}) + "     " + bytes({4, 16, 55, 51, 23}) +
      "     " + "JONES\0"s + std::string(8, '\0') + "friend\0"s + std::string(139, ' ') +
      bytes({4, 3, 15, 19, 95}) + std::string(10, '\0');
  ASSERT_EQ(expected.size(), 393u);
  ASSERT_EQ(program().entries.store.ReadRecord(program().entries.config.tableNumber, "SMITH     "),
            StoreStatus::kOk);
  EXPECT_EQ(program().entries.store.ExtractString(RecordStore::kRecordAreaAddress, 393), expected);

  // The form shows what the write made of the values.
  EXPECT_EQ(f.Field(1), "  Smith");
  EXPECT_EQ(f.Field(5), "12");
  EXPECT_EQ(f.Field(6), " Main Street");
  EXPECT_EQ(f.Field(7), "avenue");
  EXPECT_EQ(f.Field(8), "7");
  EXPECT_EQ(f.Field(15), "416-555-1234");
  EXPECT_EQ(f.Field(17), "041-655-5123");
  EXPECT_EQ(f.Field(19), "SMITH");
  EXPECT_EQ(f.Field(32), "15");
  EXPECT_EQ(IndexRecords(program()), (std::vector<NumberAndKey>{{"0416555123", "SMITH     "},
                                                                {"4165551234", "SMITH     "}}));
}

TEST_F(StoreCommandsTest, AKeyOfTenBlanksIsAKeyLikeAnyOther) {
  WriteSample("", "4165551234");
  program().screen.entry = BlankEntry(program().entries.fields);
  ReadCommand(program().screen);
  EXPECT_EQ(StatusText(), "Read successfully");
  EXPECT_EQ(f.Field(1), "Name of");
}

TEST_F(StoreCommandsTest, RefusedEntriesLeaveStoreAndIndexAlone) {
  const std::string ten(10, 'A');
  struct Case {
    const char* message;
    std::vector<std::pair<int, std::string>> values;
  } cases[] = {
      {"First 4 items too long", {{1, std::string(26, 'L')}, {2, std::string(26, 'F')}}},
      {"Street length > 30", {{6, std::string(31, 'S')}}},
      {"City-PostalCode too long",
       {{9, std::string(60, 'C')},
        {10, std::string(17, 'P')},
        {11, std::string(26, 'M')},
        {12, std::string(27, 'R')}}},
      {"PHONE LINE 1 len <> 10", {{15, "5551234"}}},
      {"A.KEYs and MISC too long",
       {{20, ten},
        {21, ten},
        {22, ten},
        {23, ten},
        {24, ten},
        {25, ten},
        {26, ten},
        {27, ten},
        {28, ten},
        {29, std::string(141, 'M')}}},
  };
  for (const Case& c : cases) {
    program().screen.entry = BlankEntry(program().entries.fields);
    f.SetField(0, "refused");
    for (const auto& [field, value] : c.values) f.SetField(field, value);
    int bells = f.screen.BellCount();
    // The write answers the check's text; the command shows it with the bell, then its outcome.
    EntryFields checked = program().screen.entry;
    EntryOutcome outcome = WriteEntry(program().entries, checked);
    EXPECT_EQ(outcome.status, EntryStatus::kNotDone) << c.message;
    ASSERT_EQ(outcome.messages.size(), 1u) << c.message;
    EXPECT_EQ(outcome.messages[0].text, c.message);
    EXPECT_EQ(f.screen.BellCount(), bells) << c.message;
    WriteCommand(program().screen);
    EXPECT_EQ(StatusText(), "Write not successful") << c.message;
    EXPECT_EQ(f.screen.BellCount(), bells + 1) << c.message;
    EXPECT_EQ(f.Field(0), "REFUSED");
    EXPECT_NE(program().entries.store.ReadRecord(1, "REFUSED   "), StoreStatus::kOk) << c.message;
  }
  EXPECT_TRUE(IndexRecords(program()).empty());
}

TEST_F(StoreCommandsTest, OnlyTheNamesCheckLeavesTheFormUndrawn) {
  f.SetField(0, "names");
  f.SetField(1, std::string(26, 'L'));
  f.SetField(2, std::string(26, 'F'));
  WriteCommand(program().screen);
  EXPECT_EQ(StatusText(), "Write not successful");
  EXPECT_EQ(f.screen.Text(6, 14, 26), std::string(26, ' '));
  f.SetField(2, "F");
  f.SetField(6, std::string(31, 'S'));
  WriteCommand(program().screen);
  EXPECT_EQ(f.screen.Text(6, 14, 26), std::string(26, 'L'));
}

TEST_F(StoreCommandsTest, UnknownStreetTypeWarnsAndStoresNone) {
  f.SetField(0, "road");
  f.SetField(7, "Road");
  EntryFields written = program().screen.entry;
  EntryOutcome outcome = WriteEntry(program().entries, written);
  EXPECT_EQ(outcome.status, EntryStatus::kDone);
  ASSERT_EQ(outcome.messages.size(), 1u);
  EXPECT_EQ(outcome.messages[0].text, "St. 2nd Name not writing");
  EXPECT_EQ(f.screen.BellCount(), 0);
  WriteCommand(program().screen);
  EXPECT_EQ(StatusText(), "Written");
  EXPECT_EQ(f.screen.BellCount(), 1);
  f.SetField(7, "");
  WriteCommand(program().screen);
  EXPECT_EQ(f.screen.BellCount(), 1);  // a blank street type is no street type, no warning
  program().screen.entry = BlankEntry(program().entries.fields);
  f.SetField(0, "ROAD");
  ReadCommand(program().screen);
  EXPECT_EQ(StatusText(), "Read successfully");
  EXPECT_EQ(f.Field(7), "");
}

TEST_F(StoreCommandsTest, ElevenDigitFaxNamesTheFaxAndLeavesEarlierNumbersBare) {
  f.SetField(0, "fax");
  f.SetField(15, "416 555 1234");
  f.SetField(16, "905-555-0000");
  f.SetField(18, "14165551234");
  WriteCommand(program().screen);
  EXPECT_EQ(StatusText(), "Write not successful");
  EXPECT_EQ(f.Field(15), "4165551234");
  EXPECT_EQ(f.Field(16), "9055550000");
  EXPECT_EQ(f.Field(17), "");
  EXPECT_EQ(f.Field(18), "14165551234");
  EXPECT_NE(program().entries.store.ReadRecord(1, "FAX       "), StoreStatus::kOk);
}

TEST_F(StoreCommandsTest, RefusalKeepsTheChangesMadeBeforeIt) {
  struct Case {
    const char* message;
    std::vector<std::pair<int, std::string>> typed;
    std::vector<std::pair<int, std::string>> after;  // the fields once refused
  };
  const std::vector<Case> cases = {
      {"Street length > 30",
       {{5, "007"}, {6, std::string(31, 'S')}, {8, "#12"}},
       {{5, "7"}, {8, "#12"}, {19, ""}}},
      {"PHONE LINE 2 len <> 10",
       {{8, "#12"}, {15, ""}, {16, "555-1234"}, {17, "(416) 555-1234"}},
       {{8, "12"}, {15, ""}, {16, "555-1234"}, {17, "(416) 555-1234"}, {19, ""}}},
      {"A.KEYs and MISC too long",
       {{15, "4165551234"},
        {16, "905 555 0000"},
        {28, std::string(10, 'A')},
        {29, std::string(141, 'M')},
        {20, std::string(10, 'A')}},
       {{15, "416-555-1234"}, {16, "905-555-0000"}, {19, "REFUSED"}}},
  };
  for (const Case& c : cases) {
    program().screen.entry = BlankEntry(program().entries.fields);
    f.SetField(0, "refused");
    for (const auto& [field, value] : c.typed) f.SetField(field, value);
    WriteCommand(program().screen);
    EXPECT_EQ(StatusText(), "Write not successful") << c.message;
    for (const auto& [field, value] : c.after) EXPECT_EQ(f.Field(field), value) << c.message;
  }
}

TEST_F(StoreCommandsTest, ReadOfAnAbsentKeyKeepsTheFormAndCapitalisesTheKey) {
  WriteSample("OTHER");
  f.SetField(0, "absent");
  f.SetField(1, "typed");
  ReadCommand(program().screen);
  EXPECT_EQ(StatusText(), "Read not successful");
  EXPECT_EQ(f.Field(0), "ABSENT");
  EXPECT_EQ(f.screen.Text(3, 8, 6), "ABSENT");
  EXPECT_EQ(f.Field(1), "typed");
}

TEST_F(StoreCommandsTest, ReadNextFromABlankKeyStepsThroughEveryEntry) {
  for (const char* key : {"CHARLIE", "ALPHA", "BRAVO"}) WriteSample(key);
  program().screen.entry = BlankEntry(program().entries.fields);
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    ReadNextCommand(program().screen);
    EXPECT_EQ(StatusText(), "Readnext successful");
    seen.push_back(f.Field(0));
    EXPECT_EQ(f.Field(19), f.Field(0));
    EXPECT_EQ(f.Field(1), "Name of " + f.Field(0));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"ALPHA", "BRAVO", "CHARLIE"}));
  ReadNextCommand(program().screen);
  EXPECT_EQ(StatusText(), "Readnext not successful");
  EXPECT_EQ(f.Field(0), "CHARLIE");
}

TEST_F(StoreCommandsTest, ClearFieldsKeepsTheKeySoTheEntryCanBeWrittenAgain) {
  WriteSample("KEEP", "4165551234");
  ClearFieldsCommand(program().screen);
  EXPECT_EQ(StatusText(), "Fields cleared");
  EXPECT_EQ(f.Field(0), "KEEP");
  WriteCommand(program().screen);
  EXPECT_EQ(StatusText(), "Written");
  EXPECT_TRUE(IndexRecords(program()).empty());
}

TEST_F(StoreCommandsTest, PurgeRemovesTheEntryOnceAndItsNumbers) {
  WriteSample("GONE", "4165551234");
  WriteSample("STAYS", "4165551234");
  f.SetField(0, "gone");
  PurgeCommand(program().screen);
  EXPECT_EQ(StatusText(), "Record purged.");
  EXPECT_EQ(f.Field(19), "gone");
  EXPECT_EQ(f.Field(1), "Name of STAYS");
  EXPECT_EQ(IndexRecords(program()), (std::vector<NumberAndKey>{{"4165551234", "STAYS     "}}));
  PurgeCommand(program().screen);
  EXPECT_EQ(StatusText(), "No such record.");
}

}  // namespace
}  // namespace phonedb

namespace phonedb {
namespace {

// A store whose tree is damaged refuses the write; the index must not keep the numbers of
// the entry that was not stored.
TEST(StoreCommandsOnDamagedStoreTest, RefusedStoreWriteGivesTheIndexBackItsNumbers) {
  testing::ProgramFixture f;
  f.OpenStore();
  Program& program = f.program;
  f.SetField(0, "K1");
  f.SetField(15, "4165551234");
  WriteCommand(program.screen);
  ASSERT_EQ(f.screen.Text(3, 55, 7), "Written");
  const std::string indexBefore = testing::ReadFile(f.dir.File("phno2key.txt"));

  // Give table 1's root leaf more entries than a leaf can hold.
  program.entries.store.CloseFile();
  std::string database = testing::ReadFile(f.dir.File("database"));
  size_t root = static_cast<size_t>(static_cast<unsigned char>(database[8]) |
                                    (static_cast<unsigned char>(database[9]) << 8));
  database[root * 1024] = '\x03';
  database[root * 1024 + 1] = '\0';
  testing::WriteFile(f.dir.File("database"), database);
  ASSERT_EQ(program.entries.store.OpenStore(), StoreStatus::kOk);

  f.SetField(15, "9055550000");
  WriteCommand(program.screen);
  EXPECT_EQ(f.screen.Text(3, 55, 20), "WRITE SOFTWARE ERROR");
  EXPECT_EQ(testing::ReadFile(f.dir.File("phno2key.txt")), indexBefore);
  EXPECT_EQ(testing::ReadFile(f.dir.File("database")), database);
}

}  // namespace
}  // namespace phonedb
