// A damaged tree under the listing, F5 and F8: the damage is reported as a software failure
// where it is met, never taken as the end of the entries and followed by a success message
// over a partial store.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor/entry_commands.h"
#include "editor/read_by_words_command.h"
#include "output/print_entries.h"
#include "support/named_case.h"
#include "support/program_fixture.h"

namespace phonedb {
namespace {

using testing::ProgramFixture;

constexpr int entryCount = 20;  // two entries a leaf: a root index node over ten leaves
constexpr int indexEntrySize = 12;

// The store file's bytes, changed in place while the program has it open (nothing is cached
// between operations).
class StoreBytes {
 public:
  explicit StoreBytes(const std::string& path) : path_(path) {}
  int Int16(int64_t offset) {
    std::string two = Read(offset, 2);
    return static_cast<int16_t>(static_cast<unsigned char>(two[0]) |
                                (static_cast<unsigned char>(two[1]) << 8));
  }
  std::string Read(int64_t offset, int length) {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(offset);
    std::string bytes(static_cast<size_t>(length), '\0');
    in.read(bytes.data(), length);
    return bytes;
  }
  void Write(int64_t offset, const std::string& bytes) {
    std::fstream out(path_, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(offset);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::string path_;
};

struct Damage : testing::NamedCase {
  // Plants the damage, given the root block of the entries' table (an index node).
  std::function<void(StoreBytes&, int root)> plant;
};

const Damage damages[] = {
    {{"ANonRootLeafWithCountZero"},
     [](StoreBytes& bytes, int root) {
       // The fourth leaf is emptied: its count 0, its entries left in place.
       int leaf = bytes.Int16(int64_t{root} * 1024 + 2 + 3 * indexEntrySize + 10);
       bytes.Write(int64_t{leaf} * 1024, std::string(2, '\0'));
     }},
    {{"AFlippedBitInAnIndexKey"},
     [](StoreBytes& bytes, int root) {
       // The writes in key order leave the last leaf holding E28 and E29; the root's last key,
       // its high key "E29", loses a bit and reads "E28": the root's keys still ascend, but the
       // leaf's last key lies above what the root gives it.
       int64_t last =
           int64_t{root} * 1024 + 2 + (bytes.Int16(int64_t{root} * 1024) - 1) * indexEntrySize;
       ASSERT_EQ(bytes.Read(last, 3), "E29");
       ASSERT_EQ(bytes.Int16(int64_t{bytes.Int16(last + 10)} * 1024), 2);
       bytes.Write(last + 2, std::string(1, static_cast<char>('9' ^ 0x01)));
     }},
    {{"AnIndexKeyAboveItsChildsLastKey"},
     [](StoreBytes& bytes, int root) {
       // The fourth leaf's entry in the root, "E1n", becomes "E1n~": above the leaf's last
       // key, still below the next entry's, so every key of the leaf stays inside its range.
       int64_t entry = int64_t{root} * 1024 + 2 + 3 * indexEntrySize;
       ASSERT_EQ(bytes.Read(entry + 3, 1), " ");
       ASSERT_LT(bytes.Read(entry, 3) + "~", bytes.Read(entry + indexEntrySize, 3));
       bytes.Write(entry + 3, "~");
     }},
};

class DamagedTreeTest : public ::testing::TestWithParam<Damage> {
 protected:
  DamagedTreeTest() {
    f.OpenStore();
    for (int i = 0; i < entryCount; ++i) {
      f.program.screen.entry = BlankEntry(f.program.entries.fields);
      f.SetField(0, "E" + std::to_string(10 + i));
      WriteCommand(f.program.screen);
      EXPECT_EQ(Status(), "Written");
    }
    const TableSlot& slot =
        f.program.entries.store.DescribeTable(f.program.entries.config.tableNumber);
    EXPECT_EQ(slot.height, 1);
    StoreBytes bytes(f.dir.File("database"));
    GetParam().plant(bytes, slot.root);
  }

  std::string Status() const {
    std::string text = f.screen.Text(3, 55, 25);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  ProgramFixture f;
};

TEST_P(DamagedTreeTest, TheListingEndsWithTheSoftwareFailure) {
  f.keyboard.Add({"\r"});
  f.screen.Clear();
  PrintAllEntries(f.program.screen);
  std::vector<std::string> lines;
  for (int row = 1; row <= 25; ++row) lines.push_back(f.screen.TrimmedRow(row));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "READNEXT SOFTWARE FAILURE"), lines.end())
      << ::testing::PrintToString(lines);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "All records printed."), lines.end());
}

TEST_P(DamagedTreeTest, ReadNextEndsWithTheSoftwareError) {
  f.program.screen.entry = BlankEntry(f.program.entries.fields);
  int read = 0;
  for (; read <= entryCount; ++read) {
    ReadNextCommand(f.program.screen);
    if (Status() != "Readnext successful") break;
  }
  EXPECT_LT(read, entryCount) << "every entry was read over the damage";
  EXPECT_EQ(Status(), "READNEXT SOFTWARE ERROR") << "after " << read << " entries";
}

TEST_P(DamagedTreeTest, ReadByWordsEndsWithTheSoftwareErrorAndLeavesTheForm) {
  f.program.screen.entry = BlankEntry(f.program.entries.fields);
  f.SetField(0, "nobody");  // held by no entry: the search walks every leaf
  f.SetField(1, "kept");
  ReadByWordsCommand(f.program.screen);
  EXPECT_EQ(Status(), "READ SOFTWARE ERROR");
  EXPECT_EQ(f.Field(1), "kept");
  EXPECT_EQ(f.Field(0), "nobody");
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedTreeTest, ::testing::ValuesIn(damages),
                         testing::CaseName());

}  // namespace
}  // namespace phonedb
