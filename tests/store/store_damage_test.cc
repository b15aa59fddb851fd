// Damaged and hand-edited store files: every fault planted gives -1 (or a refusal) with
// nothing written and nothing touched outside the working memory, and the store checker
// describes it.
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "form/console_store_diagnostics.h"
#include "store/record_store_internals.h"
#include "store/record_walk.h"
#include "store_test_support.h"
#include "support/named_case.h"

namespace phonedb::testing {
namespace {

using ::testing::HasSubstr;
using IndexEntries = std::vector<std::pair<std::string, int>>;

// A sound tree of height 1: root 1 over leaves 2 [10, 20] and 3 [30, 40]; blocks 5 and 4 on
// the free-block list.
FileImage SoundImage() {
  FileImage image(6);
  image.Slot(1, 1, 10, 393, 1);
  image.Index(1, {{AppKey(20), 2}, {AppKey(40), 3}});
  image.Leaf(2, {{AppKey(10), RecordFor(AppKey(10), 0)}, {AppKey(20), RecordFor(AppKey(20), 0)}});
  image.Leaf(3, {{AppKey(30), RecordFor(AppKey(30), 0)}, {AppKey(40), RecordFor(AppKey(40), 0)}});
  image.FreeHead(5);
  image.Free(5, 4);
  image.Free(4, 0);
  return image;
}

struct Fault : testing::NamedCase {
  std::function<void(FileImage&)> plant;
  int key;              // a key whose descent meets the fault
  const char* problem;  // words of the checker's report
};

class TreeFaultTest : public StoreTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(TreeFaultTest, EveryOperationAnswersMinusOneAndWritesNothing) {
  const Fault& fault = GetParam();
  FileImage image = SoundImage();
  fault.plant(image);
  OpenImage(image);
  std::string before = FileBytes();
  std::string record = RecordArea();
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  std::string key = AppKey(fault.key);
  EXPECT_EQ(store->ReadRecord(1, key), StoreStatus::kDamaged);
  EXPECT_EQ(FindStoredKey(*store, 1, key), StoreStatus::kDamaged);
  std::string next = AppKey(fault.key - 1);
  EXPECT_EQ(store->ReadNextRecord(1, next), StoreStatus::kDamaged);
  EXPECT_EQ(next, AppKey(fault.key - 1));
  EXPECT_EQ(Write(key, RecordFor(key, 9)), StoreStatus::kDamaged);
  EXPECT_EQ(Write(AppKey(fault.key + 5), RecordFor(key, 9)), StoreStatus::kDamaged);
  EXPECT_EQ(store->PurgeRecord(1, key), StoreStatus::kDamaged);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(FileBytes(), before);
  StoreCheckReport report = CheckTable(*store, 1);
  ASSERT_FALSE(report.Sound());
  EXPECT_THAT(report.Text(), HasSubstr(fault.problem));
}

TEST_F(StoreTest, TheCheckerNamesTheEntriesNoSearchCanReach) {
  struct Case {
    const char* name;
    std::function<void(FileImage&)> plant;
    const char* unreachable;  // the checker's line, or "" for none
  };
  const Case cases[] = {
      {"sound", [](FileImage&) {}, ""},
      {"separator above the first leaf's last key", [](FileImage& i) { i.Put(1, 2, AppKey(25)); },
       "2 entries cannot be reached through the tree: \"K000000010\", \"K000000020\""},
      {"a key of the second leaf below its range", [](FileImage& i) { i.Put(3, 2, AppKey(15)); },
       "2 entries cannot be reached through the tree: \"K000000015\", \"K000000040\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileImage image = SoundImage();
    c.plant(image);
    OpenImage(image);
    StoreCheckReport report = CheckTable(*store, 1);
    EXPECT_EQ(report.entries, 4);
    bool named = false;
    for (const std::string& problem : report.problems) {
      if (problem.find("cannot be reached") != std::string::npos) {
        EXPECT_EQ(problem, c.unreachable);
        named = true;
      }
    }
    EXPECT_EQ(named, std::string(c.unreachable) != "");
  }
}

void Truncate(FileImage& image, size_t length) {
  image.Bytes().resize(length);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TreeFaultTest,
    ::testing::Values(
        Fault{"LeafCountAboveCapacity", [](FileImage& i) { i.PutInt16(2, 0, 3); }, 10,
              "holds 3 entries, outside 0 to its capacity 2"},
        Fault{"NegativeCount", [](FileImage& i) { i.PutInt16(3, 0, -1); }, 30, "holds -1 entries"},
        Fault{"IndexCountAboveCapacity", [](FileImage& i) { i.PutInt16(1, 0, 86); }, 30,
              "capacity 85"},
        Fault{"IndexNodeWithoutEntries", [](FileImage& i) { i.PutInt16(1, 0, 0); }, 30,
              "holds no entries"},
        Fault{"ChildZero", [](FileImage& i) { i.PutInt16(1, 2 + 10, 0); }, 10,
              "names block 0, outside the file"},
        Fault{"NegativeChild", [](FileImage& i) { i.PutInt16(1, 2 + 12 + 10, -3); }, 30,
              "names block -3"},
        Fault{"ChildIsTheRoot", [](FileImage& i) { i.PutInt16(1, 2 + 12 + 10, 1); }, 30,
              "which the tree already reached"},
        Fault{"HeightAboveTheHighestLevel", [](FileImage& i) { i.Slot(1, 1, 10, 393, 11); }, 30,
              "height 11, outside 0 to 10"},
        Fault{"NegativeHeight", [](FileImage& i) { i.Slot(1, 1, 10, 393, -1); }, 30, "height -1"},
        Fault{"ImpossibleLengths", [](FileImage& i) { i.Slot(1, 1, 2000, 393, 1); }, 30,
              "which no block can hold"},
        Fault{"LeafWithoutEntriesBelowTheRoot", [](FileImage& i) { i.PutInt16(3, 0, 0); }, 30,
              "block 3 (level 0) holds no entries"},
        Fault{"LeafKeysDescend",
              [](FileImage& i) {
                i.Put(3, 2, AppKey(40));
                i.Put(3, 2 + 403, AppKey(30));
              },
              30, "does not sort after the key before it"},
        Fault{"IndexKeysDescend",
              [](FileImage& i) {
                i.Put(1, 2, AppKey(40));
                i.Put(1, 2 + 12, AppKey(20));
              },
              30, "entry 0 of block 1 (level 1) has key"},
        Fault{"ChildKeyAboveItsHighKey", [](FileImage& i) { i.Put(3, 2 + 403, AppKey(45)); }, 30,
              "but its child, block 3, ends with"},
        Fault{"ChildKeyAtOrBelowTheEntryBefore", [](FileImage& i) { i.Put(3, 2, AppKey(15)); }, 30,
              "does not sort after the key before it"},
        // Still below the next entry's key, so every key of the child lies inside its range.
        Fault{"SeparatorAboveItsChildsLastKey", [](FileImage& i) { i.Put(1, 2, AppKey(25)); }, 10,
              "but its child, block 2, ends with"},
        Fault{"LastSeparatorAboveItsChildsLastKey",
              [](FileImage& i) { i.Put(1, 2 + 12, AppKey(45)); }, 30,
              "but its child, block 3, ends with"}),
    testing::CaseName());

class FreeListFaultTest : public StoreTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FreeListFaultTest, AWriteThatNeedsABlockIsRefusedAndNoneIsHandedOut) {
  const Fault& fault = GetParam();
  FileImage image = SoundImage();
  fault.plant(image);
  OpenImage(image);
  std::string before = FileBytes();
  // Key 15 belongs in the full leaf 2: the write needs a block for the split.
  EXPECT_EQ(Write(AppKey(15), RecordFor(AppKey(15), 1)), StoreStatus::kDamaged);
  EXPECT_EQ(store->DefineTable(2, 10, 20), StoreStatus::kDamaged);
  int block = 0;
  EXPECT_EQ(StoreInternals::AllocateBlock(*store, block), StoreStatus::kDamaged);
  EXPECT_EQ(block, 0);
  EXPECT_EQ(FileBytes(), before);
  // What needs no block still works.
  EXPECT_EQ(Write(AppKey(20), RecordFor(AppKey(20), 1)), StoreStatus::kOk);
  ASSERT_EQ(store->ReadRecord(1, AppKey(20)), StoreStatus::kOk);
  EXPECT_EQ(RecordArea(), RecordFor(AppKey(20), 1));
  StoreCheckReport report = CheckTable(*store, 1);
  ASSERT_FALSE(report.Sound());
  EXPECT_THAT(report.Text(), HasSubstr(fault.problem));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FreeListFaultTest,
    ::testing::Values(
        Fault{"HeadOutsideTheFile", [](FileImage& i) { i.FreeHead(40); }, 0,
              "the free-block list's head names block 40, outside the file"},
        Fault{"NegativeHead", [](FileImage& i) { i.FreeHead(-2); }, 0, "names block -2"},
        Fault{"LinkOutsideTheFile", [](FileImage& i) { i.Free(4, 99); }, 0,
              "free block 4 names block 99"},
        Fault{"Cycle", [](FileImage& i) { i.Free(4, 5); }, 0,
              "free block 4 leads back to free block 5: the free-block list has a cycle"},
        Fault{"LinkIntoTheTree", [](FileImage& i) { i.Free(4, 3); }, 0,
              "free block 3 is also a node of table 1"}),
    testing::CaseName());

// The kind of file the store fuzzer ended the program on ("changed by another program"): a
// free-block list that names a leaf on the write's path. The list itself ends well (the
// leaf's count, 34, names free block 34, which ends it), so only the split that would take
// the leaf as its new block can tell.
TEST_F(StoreTest, AWriteWhoseNewBlockWouldBeANodeOnItsPathIsRefusedBeforeAnythingChanges) {
  constexpr int shortRecord = 20;
  FileImage image(35);
  std::vector<std::pair<std::string, std::string>> low, high;
  for (int n = 1; n <= 34; ++n) {
    low.emplace_back(AppKey(n), RecordFor(AppKey(n), 0, shortRecord));
    high.emplace_back(AppKey(100 + 2 * n), RecordFor(AppKey(100 + 2 * n), 0, shortRecord));
  }
  image.Slot(1, 1, appKeyLength, shortRecord, 1);
  image.Index(1, {{low.back().first, 2}, {high.back().first, 3}});
  image.Leaf(2, low);
  image.Leaf(3, high);
  image.FreeHead(3);
  image.Free(34, 0);
  OpenImage(image);
  std::string before = FileBytes();
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  EXPECT_EQ(Write(AppKey(103), RecordFor(AppKey(103), 1, shortRecord)), StoreStatus::kDamaged);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(Write(AppKey(3), RecordFor(AppKey(3), 1, shortRecord)), StoreStatus::kOk)
      << "a replacement takes no block";
  EXPECT_THAT(CheckTable(*store, 1).Text(), HasSubstr("free block 3 is also a node of table 1"));
}

// Found by the store fuzzer, which ended the program ("a block counted as free is not"): a
// free-block list that shares a block with another table's leaf. Sound at opening (the leaf's
// count, 33, names free block 33, which ends the list), it leads out of the file once a write
// into that leaf makes the count 34; a write into the other table that splits its root leaf
// takes two blocks, the second after it has written the first, so both are checked first.
TEST_F(StoreTest, AWriteWhoseBlocksTheFreeListCannotGiveIsRefusedBeforeAnythingChanges) {
  constexpr int shortRecord = 20;
  FileImage image(34);
  std::vector<std::pair<std::string, std::string>> shared, full;
  for (int n = 1; n <= 33; ++n)
    shared.emplace_back(AppKey(n), RecordFor(AppKey(n), 0, shortRecord));
  for (int n = 101; n <= 134; ++n)
    full.emplace_back(AppKey(n), RecordFor(AppKey(n), 0, shortRecord));
  image.Slot(1, 3, appKeyLength, shortRecord, 0);
  image.Slot(2, 5, appKeyLength, shortRecord, 0);
  image.Leaf(3, shared);
  image.Leaf(5, full);
  image.FreeHead(10);
  image.Free(10, 3);
  image.Free(33, 0);
  OpenImage(image);
  ASSERT_EQ(Write(AppKey(50), RecordFor(AppKey(50), 0, shortRecord)), StoreStatus::kOk);
  std::string before = FileBytes();
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  EXPECT_EQ(Write(AppKey(200), RecordFor(AppKey(200), 0, shortRecord), 2), StoreStatus::kDamaged);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(store->ReadRecord(2, AppKey(134)), StoreStatus::kOk);
}

TEST_F(StoreTest, APurgeWhoseNeighbourIsOutsideTheFileChangesNothing) {
  FileImage image = SoundImage();
  image.PutInt16(1, 2 + 12 + 10, -6);  // leaf 2's right neighbour
  OpenImage(image);
  std::string before = FileBytes();
  EXPECT_EQ(store->ReadRecord(1, AppKey(10)), StoreStatus::kOk) << "the descent itself is sound";
  EXPECT_EQ(store->PurgeRecord(1, AppKey(10)), StoreStatus::kDamaged);
  EXPECT_EQ(FileBytes(), before);
}

// A tree of height 2 with short records (leaves hold up to 34 entries): root 1 over index
// nodes 2 (18 leaves) and 3 (43 leaves), each leaf of 17 entries in blocks 4 to 64. Purging
// one entry from a leaf under node 3 merges that leaf with its neighbour and then node 3
// (down to 42 entries) with node 2.
constexpr int shortRecordLength = 20;
constexpr int entriesPerLeaf = 17;

struct NeighbourTree {
  FileImage image{65};
  std::vector<std::vector<std::string>> leafKeys;  // by leaf, leaf i in block 4 + i
  IndexEntries left, right;                        // the entries of nodes 2 and 3

  NeighbourTree() {
    for (int leaf = 0; leaf < 61; ++leaf) {
      std::vector<std::pair<std::string, std::string>> entries;
      std::vector<std::string> keys;
      for (int j = 0; j < entriesPerLeaf; ++j) {
        std::string key = AppKey((leaf * entriesPerLeaf + j + 1) * 10);
        entries.emplace_back(key, RecordFor(key, 0, shortRecordLength));
        keys.push_back(key);
      }
      image.Leaf(4 + leaf, entries);
      (leaf < 18 ? left : right).emplace_back(keys.back(), 4 + leaf);
      leafKeys.push_back(keys);
    }
    image.Index(2, left);
    image.Index(3, right);
    image.Index(1, {{left.back().first, 2}, {right.back().first, 3}});
    image.Slot(1, 1, appKeyLength, shortRecordLength, 2);
  }
  // Leaf i's block.
  static int LeafBlock(int leaf) { return 4 + leaf; }
};

// Moves block `block` to a new last block of the file, repoints `parent`'s entry `entry` at
// it and cuts the file in the middle of it.
void MoveToTheEndAndCut(FileImage& image, int block, int parent, int entry) {
  std::string& bytes = image.Bytes();
  size_t last = bytes.size() / 1024;
  bytes += bytes.substr(static_cast<size_t>(block) * 1024, 1024);
  image.PutInt16(parent, 2 + entry * 12 + 10, static_cast<int>(last));
  bytes.resize(last * 1024 + 500);
}

struct NeighbourFault : testing::NamedCase {
  int leaf;  // the leaf (0 to 60) whose first entry is purged
  std::function<void(FileImage&)> plant;
};

class NeighbourFaultTest : public StoreTest,
                           public ::testing::WithParamInterface<NeighbourFault> {};

TEST_P(NeighbourFaultTest, APurgeThatWouldRebalanceWithADamagedNeighbourChangesNothing) {
  const NeighbourFault& fault = GetParam();
  NeighbourTree tree;
  std::string purged = tree.leafKeys[static_cast<size_t>(fault.leaf)].front();
  OpenImage(tree.image);
  ExpectSound();
  ASSERT_EQ(store->PurgeRecord(1, purged), StoreStatus::kOk) << "the sound tree";
  ExpectSound();
  EXPECT_EQ(Int16At(Block(1), 0), 1) << "both levels below the root merged";
  EXPECT_EQ(store->ReadRecord(1, purged), StoreStatus::kNotFound);
  EXPECT_EQ(ScanKeys().size(), size_t(61 * entriesPerLeaf - 1));

  FileImage damaged = tree.image;
  fault.plant(damaged);
  OpenImage(damaged);
  std::string before = FileBytes();
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  EXPECT_EQ(store->PurgeRecord(1, purged), StoreStatus::kDamaged);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(FileBytes(), before);
  ASSERT_EQ(store->ReadRecord(1, purged), StoreStatus::kOk) << "the entry is still there";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NeighbourFaultTest,
    ::testing::Values(
        // Leaf 19 (the second child of node 3) merges with leaf 18, its left neighbour.
        NeighbourFault{"LeftLeafAboveCapacity", 19,
                       [](FileImage& i) { i.PutInt16(NeighbourTree::LeafBlock(18), 0, 35); }},
        NeighbourFault{"LeftLeafWithoutEntries", 19,
                       [](FileImage& i) { i.PutInt16(NeighbourTree::LeafBlock(18), 0, 0); }},
        // Leaf 18, the first child of node 3, merges with leaf 19, its right neighbour.
        NeighbourFault{"RightLeafAboveCapacity", 18,
                       [](FileImage& i) { i.PutInt16(NeighbourTree::LeafBlock(19), 0, 35); }},
        NeighbourFault{"RightLeafNegative", 18,
                       [](FileImage& i) { i.PutInt16(NeighbourTree::LeafBlock(19), 0, -4); }},
        // Then node 3, down to 42 entries, merges with node 2.
        NeighbourFault{"LeftIndexNodeAboveCapacity", 19,
                       [](FileImage& i) { i.PutInt16(2, 0, 86); }},
        NeighbourFault{"LeftIndexNodeWithoutEntries", 19,
                       [](FileImage& i) { i.PutInt16(2, 0, 0); }},
        // Under node 2, node 2 merges with node 3, its right neighbour.
        NeighbourFault{"RightIndexNodeAboveCapacity", 5,
                       [](FileImage& i) { i.PutInt16(3, 0, 86); }},
        // Keys of a neighbour out of order, or outside what the parent says of them.
        NeighbourFault{"LeftLeafKeysDescend", 19,
                       [](FileImage& i) {
                         i.Put(NeighbourTree::LeafBlock(18), 2, AppKey(3080));
                         i.Put(NeighbourTree::LeafBlock(18), 2 + 30, AppKey(3070));
                       }},
        NeighbourFault{
            "LeftLeafKeyAboveItsHighKey", 19,
            [](FileImage& i) { i.Put(NeighbourTree::LeafBlock(18), 2 + 16 * 30, AppKey(3235)); }},
        NeighbourFault{"RightLeafKeyAtOrBelowTheEntryBefore", 18,
                       [](FileImage& i) { i.Put(NeighbourTree::LeafBlock(19), 2, AppKey(3225)); }},
        NeighbourFault{"LeftIndexNodeKeysDescend", 19,
                       [](FileImage& i) {
                         i.Put(2, 2, AppKey(340));
                         i.Put(2, 2 + 12, AppKey(170));
                       }},
        // Node 2 named as the neighbour at both levels: the leaf merge would write leaf
        // entries into it, and the merge above would then read them as index entries.
        NeighbourFault{"OneBlockTheNeighbourOfTwoLevels", 19,
                       [](FileImage& i) { i.PutInt16(3, 2 + 10, 2); }}),
    testing::CaseName());

TEST_F(StoreTest, APurgeWhoseIndexNeighbourHasAnImpossibleCountChangesNothing) {
  // The application's table: root 1 over index nodes 2 and 3 of 43 entries each, over
  // one-entry leaves 4 to 89. Purging a key under node 3 frees its leaf and leaves node 3
  // with 42 entries, to be merged with node 2, its left neighbour.
  FileImage image(90);
  IndexEntries left, right;
  for (int leaf = 4; leaf < 90; ++leaf) {
    std::string key = AppKey(leaf * 10);
    image.Leaf(leaf, {{key, RecordFor(key, 0)}});
    (leaf < 47 ? left : right).emplace_back(key, leaf);
  }
  image.Index(2, left);
  image.Index(3, right);
  image.Index(1, {{left.back().first, 2}, {right.back().first, 3}});
  image.Slot(1, 1, 10, 393, 2);
  for (int count : {86, 0}) {
    FileImage damaged = image;
    damaged.PutInt16(2, 0, count);
    OpenImage(damaged);
    std::string before = FileBytes();
    EXPECT_EQ(store->PurgeRecord(1, AppKey(600)), StoreStatus::kDamaged) << count;
    EXPECT_EQ(FileBytes(), before) << count;
  }
  OpenImage(image);
  ASSERT_EQ(store->PurgeRecord(1, AppKey(600)), StoreStatus::kOk);
  EXPECT_EQ(Int16At(Block(2), 0), 85) << "merged into the left neighbour";
  EXPECT_EQ(store->ReadRecord(1, AppKey(600)), StoreStatus::kNotFound);
  EXPECT_EQ(store->ReadRecord(1, AppKey(610)), StoreStatus::kOk);
  ExpectSound();
}

TEST_F(StoreTest, TheCheckerFindsMisorderedKeysAndWrongHighKeys) {
  struct Edit {
    std::function<void(FileImage&)> plant;
    const char* problem;
  };
  const Edit edits[] = {
      {[](FileImage& i) { i.Put(2, 2, AppKey(25)); },
       "key \"K000000020\" (entry 1 of block 2) does not sort after the key before it, "
       "\"K000000025\""},
      {[](FileImage& i) { i.Put(1, 2, AppKey(21)); },
       "entry 0 of block 1 (level 1) has key \"K000000021\" but its child, block 2, ends with "
       "\"K000000020\""},
  };
  for (const Edit& edit : edits) {
    FileImage image = SoundImage();
    edit.plant(image);
    OpenImage(image);
    StoreCheckReport report = CheckTable(*store, 1);
    EXPECT_THAT(report.Text(), HasSubstr(edit.problem));
  }
  OpenImage(SoundImage());
  StoreCheckReport report = CheckTable(*store, 1);
  EXPECT_TRUE(report.Sound()) << report.Text();
  EXPECT_EQ(report.entries, 4);
  EXPECT_EQ(report.nodes, 3);
  EXPECT_EQ(report.freeBlocks, 2);
  EXPECT_EQ(report.height, 1);
}

TEST_F(StoreTest, TheCheckerLeavesTheWorkingMemoryAsItWas) {
  OpenImage(SoundImage());
  ASSERT_EQ(store->ReadRecord(1, AppKey(30)), StoreStatus::kOk);
  std::string memory = store->ExtractString(0, StoreMemory::kSize);
  long reads = store->FileCounts().reads;
  CheckTable(*store, 1);
  EXPECT_EQ(store->ExtractString(0, StoreMemory::kSize), memory);
  EXPECT_EQ(store->FileCounts().reads, reads);
}

bool FailedExit(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

TEST(StoreDeathTest, AFileThatCannotBeOpenedEndsTheProgramWithAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ScreenBuffer screen;
  TempDir dir;
  ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(dir.File("absent"), storeDiagnostics);
  EXPECT_EXIT(static_cast<void>(store.OpenStore()), FailedExit,
              "phonedb: cannot open .*/absent/database: No such file or directory");
}

// Files the store refuses at opening, before anything reads a tree or writes a block: ones
// that cannot be a store this program wrote, or that lost part of their tree. Each would
// otherwise open as a new empty table over the old entries, or answer reads one by one with a
// software error.
struct Refusal : testing::NamedCase {
  std::function<FileImage()> image;
  const char* reason;  // the opening's words for it
};

class OpeningRefusalTest : public StoreTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OpeningRefusalTest, IsDamageToldInWordsWithNothingWritten) {
  const Refusal& refusal = GetParam();
  FileImage image = refusal.image();
  store->CloseFile();
  image.WriteTo(DatabasePath());
  const std::string journal = ReadFile(dir.File("database-journal"));
  for (StoreLock lock : {StoreLock::kExclusive, StoreLock::kShared}) {
    EXPECT_EQ(store->OpenStore(lock), StoreStatus::kDamaged);
    EXPECT_EQ(store->OpenProblem(), refusal.reason);
    store->CloseFile();
  }
  EXPECT_EQ(FileBytes(), image.Bytes());
  EXPECT_EQ(ReadFile(dir.File("database-journal")), journal) << "no change was begun";
}

FileImage Planted(const std::function<void(FileImage&)>& plant) {
  FileImage image = SoundImage();
  plant(image);
  return image;
}

FileImage PlantedInTheTallTree(const std::function<void(FileImage&)>& plant) {
  NeighbourTree tree;
  plant(tree.image);
  return tree.image;
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpeningRefusalTest,
    ::testing::Values(
        Refusal{"OneByte",
                [] {
                  FileImage image(1);
                  Truncate(image, 1);
                  return image;
                },
                "damaged: its length, 1 bytes, is not a whole number of 1024-byte blocks"},
        Refusal{"CutInsideALeaf",
                [] { return Planted([](FileImage& i) { Truncate(i, 3 * 1024 + 500); }); },
                "damaged: its length, 3572 bytes, is not a whole number of 1024-byte blocks"},
        Refusal{"CutInsideAFreeBlock",
                [] { return Planted([](FileImage& i) { Truncate(i, 5 * 1024 + 10); }); },
                "damaged: its length, 5130 bytes, is not a whole number of 1024-byte blocks"},
        Refusal{"ALeafMovedToTheEndAndCut",
                [] {
                  return PlantedInTheTallTree([](FileImage& i) {
                    MoveToTheEndAndCut(i, NeighbourTree::LeafBlock(18), 3, 0);
                  });
                },
                "damaged: its length, 67060 bytes, is not a whole number of 1024-byte blocks"},
        Refusal{"CutAtABlockInsideTheTree",
                [] { return PlantedInTheTallTree([](FileImage& i) { Truncate(i, 40 * 1024); }); },
                "damaged: in table 1, block 3 names block 40, past the file's last block 39 "
                "(the file is shorter than its tree)"},
        Refusal{"CutBeforeAnIndexNode",
                [] { return PlantedInTheTallTree([](FileImage& i) { Truncate(i, 3 * 1024); }); },
                "damaged: in table 1, block 1 names block 3, past the file's last block 2 (the "
                "file is shorter than its tree)"},
        Refusal{"RootPastTheEnd",
                [] { return Planted([](FileImage& i) { i.Slot(1, 9, 10, 393, 1); }); },
                "damaged: the root of table 1 names block 9, past the file's last block 5 (the "
                "file is shorter than its tree)"},
        Refusal{"ChildPastTheEnd",
                [] { return Planted([](FileImage& i) { i.PutInt16(1, 2 + 12 + 10, 6); }); },
                "damaged: in table 1, block 1 names block 6, past the file's last block 5 (the "
                "file is shorter than its tree)"},
        Refusal{"ZeroedDirectory",
                [] { return Planted([](FileImage& i) { i.Put(0, 0, std::string(1024, '\0')); }); },
                "damaged: it holds no table (its directory block is blank or overwritten)"},
        Refusal{"ZeroedRootSlot",
                [] { return Planted([](FileImage& i) { i.Slot(1, 0, 0, 0, 0); }); },
                "damaged: it holds no table (its directory block is blank or overwritten)"},
        Refusal{"ZeroedRootBlockNumber",
                [] { return Planted([](FileImage& i) { i.Slot(1, 0, 10, 393, 0); }); },
                "damaged: table 1 has lengths but no root block (its slot was overwritten)"}),
    testing::CaseName());

TEST_F(StoreTest, ALoneDirectoryOpensWhateverItsBlockSizeField) {
  for (int blockSize : {1024, 0}) {
    FileImage image(1);
    image.PutInt16(0, 4, blockSize);
    OpenImage(image);
    EXPECT_EQ(store->OpenProblem(), "");
  }
}

}  // namespace
}  // namespace phonedb::testing
