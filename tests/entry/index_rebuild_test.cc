// Rebuilding the phone-number index from the stored entries: whatever happened to the index
// file, the rebuild gives the index the writes built, and the look-up by number finds every
// entry again.
#include "entry/index_rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "entry/entry_image.h"
#include "entry/index_check.h"
#include "entry/indexed_entries.h"
#include "entry/text_rules.h"

namespace phonedb {
namespace {

using testing::FileExists;
using testing::IndexedEntriesTest;
using testing::ReadFile;
using testing::WriteFile;

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at + 23 <= bytes.size(); at += 23) lines.push_back(bytes.substr(at, 23));
  return lines;
}

// Sets the entry count of block `block` of the store file to an impossible value.
void DamageBlock(const std::string& path, int block) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(block) * 1024);
  file.write("\x30\x75", 2);  // 30000
}

class IndexRebuildTest : public IndexedEntriesTest {
 protected:
  StoreStatus Rebuild() {
    return RebuildIndex(program().entries.store, program().entries.index, Table());
  }
  int Table() const { return f.program.entries.config.tableNumber; }
  std::vector<std::string> Problems() {
    std::vector<std::string> problems;
    EXPECT_EQ(CheckIndex(program().entries.store, program().entries.index, Table(), problems),
              StoreStatus::kOk);
    return problems;
  }
  // The keys under each number, in index order.
  static std::map<std::string, std::vector<std::string>> KeysByNumber(const std::string& index) {
    std::map<std::string, std::vector<std::string>> keys;
    for (const std::string& line : LinesOf(index)) {
      keys[line.substr(0, 10)].push_back(TrimBlanks(line.substr(11, 10)));
    }
    return keys;
  }
};

TEST_F(IndexRebuildTest, GivesTheIndexTheWritesBuiltWhateverHappenedToTheFile) {
  WriteEntriesInKeyOrder();
  const std::string built = Index();
  ASSERT_GT(LinesOf(built).size(), 30u);
  ASSERT_TRUE(Problems().empty());

  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  const std::string tmp = f.dir.File("phno2key.tmp");
  const std::vector<Case> cases = {
      {"deleted", [&] { std::remove(IndexPath().c_str()); }},
      {"emptied", [&] { WriteFile(IndexPath(), ""); }},
      {"truncated inside a line", [&] { WriteFile(IndexPath(), built.substr(0, 23 * 9 + 7)); }},
      {"truncated to half", [&] { WriteFile(IndexPath(), built.substr(0, built.size() / 2)); }},
      {"scrambled",
       [&] {
         std::vector<std::string> lines = LinesOf(built);
         std::shuffle(lines.begin(), lines.end(), std::mt19937(11));
         std::string bytes;
         for (const std::string& line : lines) bytes += line;
         WriteFile(IndexPath(), bytes);
       }},
      {"converted to LF line ends",
       [&] {
         std::string bytes = built;
         for (size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
         WriteFile(IndexPath(), bytes);
       }},
      {"overwritten with other bytes", [&] { WriteFile(IndexPath(), std::string(500, '\x7f')); }},
      {"beside a temporary file a stopped rewrite left",
       [&] { WriteFile(tmp, built.substr(0, 40)); }},
  };
  const std::map<std::string, std::vector<std::string>> keysByNumber = KeysByNumber(built);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(IndexPath(), built);
    c.plant();
    program().entries.index.lastLookupNumber = "4165551234";
    ASSERT_EQ(Rebuild(), StoreStatus::kOk);
    EXPECT_EQ(Index(), built);
    EXPECT_FALSE(FileExists(tmp));
    EXPECT_EQ(program().entries.index.lastLookupNumber, "");
    EXPECT_EQ(Problems(), std::vector<std::string>());
    // F6 shows every entry of each number in turn, and then the same ones again.
    for (const auto& [number, keys] : keysByNumber) {
      int n = static_cast<int>(keys.size());
      std::vector<std::string> shown = KeysShownByF6(number, 2 * n);
      ASSERT_EQ(shown.size(), 2u * n) << number;
      EXPECT_EQ(std::set<std::string>(shown.begin(), shown.begin() + n),
                std::set<std::string>(keys.begin(), keys.end()))
          << number;
      EXPECT_TRUE(std::equal(shown.begin(), shown.begin() + n, shown.begin() + n)) << number;
    }
  }
}

TEST_F(IndexRebuildTest, EntriesSharingANumberComeInKeyOrderInsteadOfWriteOrder) {
  for (const char* key : {"CC", "AA", "BB"}) Write(key, {"4165551234", "", "", ""});
  EXPECT_EQ(KeysByNumber(Index())["4165551234"], (std::vector<std::string>{"CC", "AA", "BB"}));
  EXPECT_EQ(KeysShownByF6("4165551234", 4), (std::vector<std::string>{"CC", "AA", "BB", "CC"}));
  ASSERT_EQ(Rebuild(), StoreStatus::kOk);
  EXPECT_EQ(KeysByNumber(Index())["4165551234"], (std::vector<std::string>{"AA", "BB", "CC"}));
  EXPECT_EQ(KeysShownByF6("4165551234", 4), (std::vector<std::string>{"AA", "BB", "CC", "AA"}));
  EXPECT_TRUE(Problems().empty());
}

TEST_F(IndexRebuildTest, TheNumberThatPacksToBlanksIsLeftOut) {
  // "3232323232" is stored as five blanks, the mark of no number: the write indexed it, but
  // the stored entry does not show it.
  Write("GHOST", {"3232323232", "", "", "4165551234"});
  EXPECT_EQ(LinesOf(Index()).size(), 2u);
  EXPECT_EQ(KeysShownByF6("3232323232", 1), std::vector<std::string>{"GHOST"});
  EXPECT_TRUE(Problems().empty());
  ASSERT_EQ(Rebuild(), StoreStatus::kOk);
  EXPECT_EQ(Index(), "4165551234 GHOST     \r\n");
  EXPECT_TRUE(KeysShownByF6("3232323232", 1).empty());
  EXPECT_EQ(Status(), "No such number found");
  EXPECT_TRUE(Problems().empty());
}

TEST_F(IndexRebuildTest, ADamagedTreeAnswersMinusOneAndLeavesTheIndexAlone) {
  WriteEntriesInKeyOrder();
  const std::string planted = Index().substr(0, 23 * 5 + 3);
  WriteFile(IndexPath(), planted);
  DamageBlock(f.dir.File("database"), program().entries.store.DescribeTable(Table()).root);
  program().entries.index.lastLookupNumber = "4165551234";
  EXPECT_EQ(Rebuild(), StoreStatus::kDamaged);
  EXPECT_EQ(Index(), planted);
  EXPECT_FALSE(FileExists(f.dir.File("phno2key.tmp")));
  EXPECT_EQ(program().entries.index.lastLookupNumber, "4165551234");
}

TEST_F(IndexRebuildTest, AStoreWithoutNumbersLeavesNoIndexFile) {
  Write("NONUMBER", {"", "", "", ""});
  WriteFile(IndexPath(), "4165551234 GONE      \r\n");
  WriteFile(f.dir.File("phno2key.tmp"), "41655");
  ASSERT_EQ(Rebuild(), StoreStatus::kOk);
  EXPECT_FALSE(FileExists(IndexPath()));
  EXPECT_FALSE(FileExists(f.dir.File("phno2key.tmp")));
  EXPECT_TRUE(Problems().empty());
}

TEST_F(IndexRebuildTest, IndexesMoreThan32767NumbersAndAnEntryUnderTheNullKey) {
  // Written into the store directly: 8,200 entries of four numbers each, and one entry under
  // the null key, which a rebuild reads too.
  RecordStore& store = program().entries.store;
  std::vector<std::string> keys = {NullKey()};
  for (int i = 0; i < 8200; ++i) {
    char key[11];
    std::snprintf(key, sizeof key, "E%09d", i);
    keys.push_back(key);
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string record(static_cast<size_t>(program().entries.config.recordLength), '\0');
    for (size_t p = 0; p < kPhoneAreaOffsets.size(); ++p) {
      std::string number = std::to_string(2000000000 + 4 * static_cast<long long>(i) + p);
      record.replace(kPhoneAreaOffsets[p], kPhoneAreaLength, NormalizePhoneNumber(number).bytes);
    }
    store.InsertString(record, RecordStore::kRecordAreaAddress);
    ASSERT_EQ(store.WriteRecord(Table(), keys[i]), StoreStatus::kOk) << i;
  }
  ASSERT_EQ(Rebuild(), StoreStatus::kOk);
  const std::string index = Index();
  ASSERT_EQ(index.size(), 23u * 4 * keys.size());
  EXPECT_EQ(index.substr(0, 23), "2000000000 " + NullKey() + "\r\n");
  EXPECT_EQ(index.substr(index.size() - 23), "2000032803 E000008199\r\n");
  EXPECT_TRUE(Problems().empty());
  f.SetField(0, "2000032803");
  ReadByNumberCommand(program().screen);
  EXPECT_EQ(Status(), "Read successful");
  EXPECT_EQ(f.Field(19), "E000008199");
}

}  // namespace
}  // namespace phonedb
