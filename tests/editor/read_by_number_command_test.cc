// F6: finding entries by telephone number through the index, on real files.
#include "editor/read_by_number_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/entry_commands.h"
#include "support/program_fixture.h"

namespace phonedb {
namespace {

using testing::FileExists;
using testing::ProgramFixture;
using testing::ReadFile;

class ReadByNumberTest : public ::testing::Test {
 protected:
  ReadByNumberTest() { f.OpenStore(); }
  void Write(const std::string& key, const std::string& phone, int phoneField = 15) {
    Program& program = f.program;
    program.screen.entry = BlankEntry(program.entries.fields);
    f.SetField(0, key);
    f.SetField(1, "Name of " + key);
    f.SetField(phoneField, phone);
    WriteCommand(program.screen);
    ASSERT_EQ(Status(), "Written");
  }
  // Types `typed` into KEY and presses F6; answers the status line.
  std::string LookUp(const std::string& typed) {
    f.SetField(0, typed);
    ReadByNumberCommand(f.program.screen);
    return Status();
  }
  std::string Status() const {
    std::string text = f.screen.Text(3, 55, 25);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  ProgramFixture f;
};

TEST_F(ReadByNumberTest, TheKeyFieldMustGiveTenDigits) {
  Write("K1", "0416555123");
  EXPECT_EQ(LookUp("41655512xy"), "10-digit area code + no?");
  EXPECT_EQ(LookUp("416555123x"), "Read successful");  // nine digits: a 0 goes in front
  EXPECT_EQ(f.Field(1), "Name of K1");
}

TEST_F(ReadByNumberTest, NoIndexMeansNoNumbersAndLeavesNoFile) {
  EXPECT_EQ(LookUp("4165551234"), "No numbers available");
  EXPECT_FALSE(FileExists(f.dir.File("phno2key.txt")));
}

TEST_F(ReadByNumberTest, AnUnindexedNumberIsNotFound) {
  Write("K1", "4165551234");
  EXPECT_EQ(LookUp("9055550000"), "No such number found");
  EXPECT_EQ(f.Field(0), "9055550000");
}

TEST_F(ReadByNumberTest, RepeatedLookUpsCycleThroughEveryEntryOfTheNumber) {
  Write("K1", "4165551234");
  Write("K2", "4165551234", 16);
  Write("K3", "4165551234", 18);
  Write("OTHER", "9055550000");
  std::vector<std::string> shown;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(LookUp("4165551234"), "Read successful");
    shown.push_back(f.Field(19));
    EXPECT_EQ(f.Field(0), "4165551234");
  }
  std::vector<std::string> firstThree(shown.begin(), shown.begin() + 3);
  std::sort(firstThree.begin(), firstThree.end());
  EXPECT_EQ(firstThree, (std::vector<std::string>{"K1", "K2", "K3"}));
  EXPECT_EQ(shown[3], shown[0]);

  // Another number in between starts the first one afresh at the search result.
  ASSERT_EQ(LookUp("9055550000"), "Read successful");
  EXPECT_EQ(f.Field(19), "OTHER");
  ASSERT_EQ(LookUp("4165551234"), "Read successful");
  EXPECT_EQ(f.Field(19), shown[0]);
}

TEST_F(ReadByNumberTest, AnIndexLineNamingAPurgedKeyLeavesTheFormAsItWas) {
  // Five digit pairs 32 pack to five blanks, so the purge cannot take the line out.
  Write("GHOST", "3232323232");
  f.SetField(0, "GHOST");
  PurgeCommand(f.program.screen);
  ASSERT_EQ(Status(), "Record purged.");
  ASSERT_NE(ReadFile(f.dir.File("phno2key.txt")).find("3232323232 GHOST"), std::string::npos);
  f.program.screen.entry = BlankEntry(f.program.entries.fields);
  f.SetField(1, "kept");
  EXPECT_EQ(LookUp("3232323232"), "Read not successful");
  EXPECT_EQ(f.Field(1), "kept");
  EXPECT_EQ(f.Field(19), "");
}

// Only a change of the index, or a write, makes a repeated F6 start again at the search
// result; everything else leaves the look-up memory where the last F6 put it.
TEST_F(ReadByNumberTest, OnlyWritesAndRemovalsOfNumbersEmptyTheLookUpMemory) {
  const std::string number = "4165551234";
  for (const char* key : {"K1", "K2", "K3"}) Write(key, number);
  Program& program = f.program;
  auto purge = [&](const std::string& key) {
    f.SetField(0, key);
    PurgeCommand(program.screen);
    ASSERT_EQ(Status(), "Record purged.");
  };
  struct Case {
    const char* between;
    std::function<void()> run;
    bool memoryKept;
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, true},
      {"a number not indexed", [&] { EXPECT_EQ(LookUp("9999999999"), "No such number found"); },
       true},
      {"too few digits", [&] { EXPECT_EQ(LookUp("4165"), "10-digit area code + no?"); }, true},
      {"F1",
       [&] {
         f.SetField(0, "K2");
         ReadCommand(program.screen);
       },
       true},
      {"a purge of an entry without numbers", [&] { purge("NONUM"); }, true},
      {"a refused write",
       [&] {
         f.SetField(0, "REFUSED");
         f.SetField(15, "5551234");
         WriteCommand(program.screen);
         EXPECT_EQ(Status(), "Write not successful");
       },
       false},
      {"a purge of an entry with numbers", [&] { purge("WITHNUM"); }, false},
  };
  for (const Case& c : cases) {
    Write("NONUM", "");
    Write("WITHNUM", "9055550000");
    std::vector<std::string> cycle;
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(LookUp(number), "Read successful");
      cycle.push_back(f.Field(19));
    }
    ASSERT_EQ(LookUp("9055550000"), "Read successful");  // another number: afresh
    ASSERT_EQ(LookUp(number), "Read successful");
    ASSERT_EQ(f.Field(19), cycle[0]);
    c.run();
    ASSERT_EQ(LookUp(number), "Read successful") << c.between;
    EXPECT_EQ(f.Field(19), c.memoryKept ? cycle[1] : cycle[0]) << c.between;
  }
}

}  // namespace
}  // namespace phonedb
