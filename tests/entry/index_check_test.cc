// The check of the phone-number index against the stored entries, on planted faults: each
// fault is found and told in words, and a sound directory gives no problem at all.
#include "entry/index_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "entry/entry_image.h"
#include "entry/indexed_entries.h"
#include "phoneindex/problem_list.h"

namespace phonedb {
namespace {

using testing::IndexedEntriesTest;
using testing::WriteFile;

class IndexCheckTest : public IndexedEntriesTest {
 protected:
  IndexCheckTest() {
    Write("AA", {"4165551234", "9055550000", "", ""});
    Write("BB", {"4165551234", "", "", "4165551234"});
    Write("CC", {"6135550101", "", "", ""});
    sound = Index();  // 4165551234 AA, 4165551234 BB, 6135550101 CC, 9055550000 AA
  }
  int Table() const { return f.program.entries.config.tableNumber; }
  std::vector<std::string> Problems(StoreStatus expected = StoreStatus::kOk) {
    std::vector<std::string> problems;
    EXPECT_EQ(CheckIndex(program().entries.store, program().entries.index, Table(), problems),
              expected);
    return problems;
  }
  std::string Line(int n) const { return sound.substr(23 * (n - 1), 23); }

  std::string sound;
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST_F(IndexCheckTest, EachPlantedFaultIsToldInWords) {
  ASSERT_EQ(sound.size(), 4u * 23);
  ASSERT_EQ(Problems(), std::vector<std::string>());
  struct Case {
    const char* name;
    std::function<void()> plant;
    std::vector<std::string> expected;  // exactly these problems, in this order
  };
  auto index = [&](const std::string& bytes) { WriteFile(IndexPath(), bytes); };
  const std::vector<Case> cases = {
      {"LF alone",
       [&] { index(Line(1) + Line(2).substr(0, 21) + "\n" + Line(3) + Line(4)); },
       {"line 2 ends with LF alone, not CR LF"}},
      {"a line end other than CR LF",
       [&] { index(Line(1) + Line(2).substr(0, 21) + "\xf9\n" + Line(3) + Line(4)); },
       {"line 2 ends with \"\\xF9\" and LF, not CR LF"}},
      {"a short last line",
       [&] { index(sound.substr(0, 23 * 3 + 15)); },
       {"line 4, the last, has no line end (15 bytes, not 23)",
        "the entry \"AA        \" holds PHONE LINE 2 9055550000, which the index does not hold "
        "under its key"}},
      {"a last line without its line end",
       [&] { index(sound.substr(0, 23 * 4 - 2)); },
       {"line 4, the last, has no line end (21 bytes, not 23)"}},
      {"a line of a wrong length",
       [&] { index(Line(1) + Line(2).substr(0, 20) + "\r\n" + Line(3) + Line(4)); },
       {"line 2 is 22 bytes long, not 23",
        "the entry \"BB        \" holds PHONE LINE 1 4165551234, which the index does not hold "
        "under its key"}},
      {"a number with a letter",
       [&] { index(Line(1) + Line(2) + "61355501O1 CC        \r\n" + Line(4)); },
       {"line 3: the number \"61355501O1\" is not ten digits",
        "the entry \"CC        \" holds PHONE LINE 1 6135550101, which the index does not hold "
        "under its key"}},
      {"a separator that is not a blank",
       [&] { index(Line(1) + Line(2) + "6135550101\tCC        \r\n" + Line(4)); },
       {"line 3: the number is followed by \"\\x09\", not a blank"}},
      {"lines out of order",
       [&] { index(Line(1) + Line(3) + Line(2) + Line(4)); },
       {"line 3 is out of order: 4165551234 comes after 6135550101"}},
      {"a repeated pair",
       [&] { index(Line(1) + Line(2) + Line(2) + Line(3) + Line(4)); },
       {"line 3 repeats line 2: 4165551234 under \"BB        \""}},
      {"a line under a key no entry has",
       [&] { index(Line(1) + Line(2) + "5555555555 ZZ        \r\n" + Line(3) + Line(4)); },
       {"line 3: 5555555555 under \"ZZ        \", a key no stored entry has"}},
      {"a line under an entry without its number",
       [&] { index(Line(1) + Line(2) + "5555555555 CC        \r\n" + Line(3) + Line(4)); },
       {"line 3: the entry \"CC        \" holds no number 5555555555"}},
      {"a number left out",
       [&] { index(Line(1) + Line(2) + Line(4)); },
       {"the entry \"CC        \" holds PHONE LINE 1 6135550101, which the index does not hold "
        "under its key"}},
      {"an empty index file",
       [&] {
         WriteFile(IndexPath(), "");
         for (const char* key : {"AA        ", "BB        ", "CC        "}) {
           ASSERT_EQ(program().entries.store.PurgeRecord(Table(), key), StoreStatus::kOk);
         }
       },
       {"phno2key.txt exists but holds no records (an empty index has no file)"}},
      {"an index that is not a plain file",
       [&] {
         std::remove(IndexPath().c_str());
         std::filesystem::create_directory(IndexPath());
       },
       {"phno2key.txt is not a plain file",
        "the entry \"AA        \" holds PHONE LINE 1 4165551234, which the index does not hold "
        "under its key",
        "the entry \"AA        \" holds PHONE LINE 2 9055550000, which the index does not hold "
        "under its key",
        "the entry \"BB        \" holds PHONE LINE 1 4165551234, which the index does not hold "
        "under its key",
        "the entry \"CC        \" holds PHONE LINE 1 6135550101, which the index does not hold "
        "under its key"}},
      {"a temporary file left behind",
       [&] { WriteFile(f.dir.File("phno2key.tmp"), Line(1)); },
       {"phno2key.tmp is left behind by a rewrite of the index that did not end"}},
      {"a telephone area no write stores",
       [&] {
         ASSERT_EQ(program().entries.store.ReadRecord(Table(), "CC        "), StoreStatus::kOk);
         program().entries.store.InsertString(
             "\xff\x01\x02\x03\x04", RecordStore::kRecordAreaAddress + kPhoneAreaOffsets[2]);
         ASSERT_EQ(program().entries.store.WriteRecord(Table(), "CC        "), StoreStatus::kOk);
       },
       {"the entry \"CC        \": PHONE LINE 3 holds bytes no write stores (read as no number)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the sound directory.
    std::filesystem::remove(IndexPath());
    for (const char* key : {"AA", "BB", "CC"}) {
      // Absent after a case that purged it.
      ASSERT_FALSE(IsSoftwareError(program().entries.store.PurgeRecord(Table(), EntryKey(key))));
    }
    Write("AA", {"4165551234", "9055550000", "", ""});
    Write("BB", {"4165551234", "", "", "4165551234"});
    Write("CC", {"6135550101", "", "", ""});
    std::remove(f.dir.File("phno2key.tmp").c_str());
    WriteFile(IndexPath(), sound);
    c.plant();
    EXPECT_EQ(Joined(Problems()), Joined(c.expected));
  }
}

TEST_F(IndexCheckTest, ALineEveryWhereWrongIsToldAFewTimesAndCounted) {
  // 30 lines: 26 entries with one number each beside the fixture's four lines, then every line
  // converted to LF alone.
  for (int i = 0; i < 26; ++i)
    Write("N" + std::to_string(i), {std::to_string(7000000000 + i), "", "", ""});
  std::string bytes = Index();
  for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
  WriteFile(IndexPath(), bytes);
  std::vector<std::string> problems = Problems();
  ASSERT_EQ(problems.size(), 21u);
  EXPECT_EQ(problems.front(), "line 1 ends with LF alone, not CR LF");
  EXPECT_EQ(problems[19], "line 20 ends with LF alone, not CR LF");
  EXPECT_EQ(problems.back(), "... and 10 more lines that end with LF alone");
}

TEST_F(IndexCheckTest, TheNumberThatPacksToBlanksIsNoProblemWhileItsEntryLives) {
  Write("GHOST", {"3232323232", "", "", ""});
  EXPECT_EQ(Problems(), std::vector<std::string>());
  // Purged, the entry's image shows no number, so its line stays behind: now it is a problem.
  ASSERT_EQ(program().entries.store.PurgeRecord(Table(), EntryKey("GHOST")), StoreStatus::kOk);
  const std::string ghostLine =
      "line 1: 3232323232 under \"GHOST     \", a key no stored entry has";
  EXPECT_EQ(Problems(), std::vector<std::string>{ghostLine});
  // Under an entry whose four areas all hold numbers it can only be a fault.
  Write("OTHER", {"1000000001", "1000000002", "1000000003", "1000000004"});
  std::string bytes = Index();
  WriteFile(IndexPath(),
            bytes.substr(0, 23 * 5) + "3232323232 OTHER     \r\n" + bytes.substr(23 * 5));
  EXPECT_EQ(Problems(), (std::vector<std::string>{
                            "line 5: 3232323232 under \"GHOST     \", a key no stored entry has",
                            "line 6: the entry \"OTHER     \" holds no number 3232323232"}));
}

TEST_F(IndexCheckTest, ADamagedTreeLeavesTheFileCheckedOnItsOwn) {
  WriteFile(IndexPath(), Line(1) + Line(1));
  {
    std::fstream file(f.dir.File("database"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(program().entries.store.DescribeTable(Table()).root) *
               1024);
    file.write("\x30\x75", 2);
  }
  EXPECT_EQ(Problems(StoreStatus::kDamaged),
            (std::vector<std::string>{
                "line 2 repeats line 1: 4165551234 under \"AA        \"",
                "the stored entries cannot be read (the store's tree is damaged or the table is "
                "not defined): the index was checked on its own"}));
}

TEST(ProblemListTest, KeepsAFewOfEachKindAndCountsTheRest) {
  ProblemList list(2);
  EXPECT_TRUE(list.Empty());
  for (int i = 1; i <= 5; ++i) list.Add("odd things", "odd " + std::to_string(i));
  list.Add("even things", "even 1");
  EXPECT_EQ(list.Count("odd things"), 5);
  EXPECT_EQ(list.Lines(),
            (std::vector<std::string>{"odd 1", "odd 2", "even 1", "... and 3 more odd things"}));
  EXPECT_EQ(Quoted(std::string("A\0\"\\\x7f", 5)), "\"A\\x00\\x22\\x5C\\x7F\"");
}

}  // namespace
}  // namespace phonedb
