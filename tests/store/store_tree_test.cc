// The tree operations on worked cases that fix the file's bytes: which blocks a write or a
// purge reads and writes, in which order, and what the nodes then hold; and the reads with
// their statuses.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/record_store_internals.h"
#include "store/record_walk.h"
#include "store_test_support.h"
#include "support/named_case.h"

namespace phonedb::testing {
namespace {

using IndexEntries = std::vector<std::pair<std::string, int>>;

// The entries of an index node block.
IndexEntries IndexNode(const std::string& block, int keyLength = appKeyLength) {
  IndexEntries entries;
  int count = Int16At(block, 0);
  for (int j = 0; j < count; ++j) {
    size_t at = 2 + static_cast<size_t>(j) * (keyLength + 2);
    entries.emplace_back(block.substr(at, static_cast<size_t>(keyLength)),
                         Int16At(block, at + static_cast<size_t>(keyLength)));
  }
  return entries;
}

// The keys of a leaf block of the application's table.
std::vector<std::string> LeafKeys(const std::string& block) {
  std::vector<std::string> keys;
  for (int j = 0; j < Int16At(block, 0); ++j) {
    keys.push_back(block.substr(2 + static_cast<size_t>(j) * 403, 10));
  }
  return keys;
}

class TreeTest : public StoreTest {
 protected:
  TreeTest() { DefineTable(); }

  void WriteAll(const std::vector<int>& numbers) {
    for (int n : numbers) ASSERT_EQ(Write(AppKey(n), RecordFor(AppKey(n), 1)), StoreStatus::kOk);
  }
  // The writes and the reads one call makes.
  struct Io {
    std::vector<int> written;
    long reads = 0;
  };
  template <typename Call>
  Io Trace(Call call) {
    Io io;
    long readsBefore = store->FileCounts().reads;
    StoreInternals::TraceWrites(*store, &io.written);
    call();
    StoreInternals::TraceWrites(*store, nullptr);
    io.reads = store->FileCounts().reads - readsBefore;
    return io;
  }
};

TEST_F(TreeTest, AWriteIntoAnEmptyTableWritesOnlyTheRootLeaf) {
  Io io = Trace([&] { ASSERT_EQ(Write(AppKey(5), RecordFor(AppKey(5), 1)), StoreStatus::kOk); });
  EXPECT_EQ(io.written, std::vector<int>{1});
  EXPECT_EQ(StoreInternals::Slot(*store, 1).height, 0);
  std::string leaf = Block(1);
  EXPECT_EQ(Int16At(leaf, 0), 1);
  EXPECT_EQ(leaf.substr(2, 403), AppKey(5) + RecordFor(AppKey(5), 1));
}

TEST_F(TreeTest, ThreeKeysSplitTheLeafAndGrowARootThenAFourthSplitsTheRightLeaf) {
  const std::string k1 = AppKey(10), k2 = AppKey(20), k3 = AppKey(30), k = AppKey(15);
  WriteAll({10, 20});
  Io io = Trace([&] { ASSERT_EQ(Write(k3, RecordFor(k3, 1)), StoreStatus::kOk); });
  // Block 16 for the new leaf, block 15 for the new root; each allocation saves the directory.
  EXPECT_EQ(io.written, (std::vector<int>{0, 1, 16, 0, 15, 0}));
  EXPECT_EQ(StoreInternals::Slot(*store, 1).root, 15);
  EXPECT_EQ(StoreInternals::Slot(*store, 1).height, 1);
  EXPECT_EQ(IndexNode(Block(15)), (IndexEntries{{k1, 1}, {k3, 16}}));
  EXPECT_EQ(LeafKeys(Block(1)), std::vector<std::string>{k1});
  EXPECT_EQ(Block(1).substr(2 + 403, 403), k2 + RecordFor(k2, 1))
      << "after its last entry a block holds what the working memory held: the moved entry";
  EXPECT_EQ(LeafKeys(Block(16)), (std::vector<std::string>{k2, k3}));

  io = Trace([&] { ASSERT_EQ(Write(k, RecordFor(k, 1)), StoreStatus::kOk); });
  EXPECT_EQ(io.written, (std::vector<int>{0, 16, 14, 15}));
  EXPECT_EQ(StoreInternals::Slot(*store, 1).height, 1);
  EXPECT_EQ(IndexNode(Block(15)), (IndexEntries{{k1, 1}, {k2, 16}, {k3, 14}}));
  EXPECT_EQ(LeafKeys(Block(16)), (std::vector<std::string>{k, k2}));
  EXPECT_EQ(LeafKeys(Block(14)), std::vector<std::string>{k3});
  for (const std::string& key : {k1, k2, k3, k}) {
    ASSERT_EQ(store->ReadRecord(1, key), StoreStatus::kOk);
    EXPECT_EQ(RecordArea(), RecordFor(key, 1));
  }
}

TEST_F(TreeTest, AKeyAboveEveryKeyBecomesTheLastHighKeyOnEveryLevel) {
  std::vector<int> numbers;
  for (int n = 1; n <= 400; ++n) numbers.push_back(n * 10);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  WriteAll(numbers);
  ASSERT_EQ(StoreInternals::Slot(*store, 1).height, 2);
  const std::string top = AppKey(999999);
  ASSERT_EQ(Write(top, RecordFor(top, 1)), StoreStatus::kOk);
  int block = StoreInternals::Slot(*store, 1).root;
  for (int level = StoreInternals::Slot(*store, 1).height; level > 0; --level) {
    IndexEntries node = IndexNode(Block(block));
    EXPECT_EQ(node.back().first, top) << "level " << level;
    block = node.back().second;
  }
  EXPECT_EQ(LeafKeys(Block(block)).back(), top);
  ExpectSound();
}

TEST_F(TreeTest, AReplacementRewritesOneLeafAndReadsTheParentOnce) {
  std::vector<int> numbers;
  for (int n = 1; n <= 300; ++n) numbers.push_back(n);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(3));
  WriteAll(numbers);
  int height = StoreInternals::Slot(*store, 1).height;
  ASSERT_EQ(height, 2);
  const std::string key = AppKey(150);
  Io io = Trace([&] { ASSERT_EQ(Write(key, RecordFor(key, 2)), StoreStatus::kOk); });
  ASSERT_EQ(io.written.size(), 1u);
  EXPECT_EQ(io.written[0], StoreInternals::Path(*store).block[0]);
  EXPECT_EQ(io.reads, height + 1 + 1) << "the descent, then the parent";
  EXPECT_EQ(ScanKeys().size(), 300u);
  ASSERT_EQ(store->ReadRecord(1, key), StoreStatus::kOk);
  EXPECT_EQ(RecordArea(), RecordFor(key, 2));
}

TEST_F(TreeTest, ASearchReadsOneBlockPerLevelAndWritesNone) {
  for (int n = 1; n <= 300; ++n)
    ASSERT_EQ(Write(AppKey(n), RecordFor(AppKey(n), 1)), StoreStatus::kOk);
  int height = StoreInternals::Slot(*store, 1).height;
  for (int n : {1, 150, 300, 301}) {
    Io io = Trace([&] { static_cast<void>(store->ReadRecord(1, AppKey(n))); });
    EXPECT_TRUE(io.written.empty());
    EXPECT_EQ(io.reads, height + 1) << n;
  }
  // A key above every key follows the last entry of each index node.
  ASSERT_EQ(store->ReadRecord(1, AppKey(999)), StoreStatus::kNotFound);
  const DescentPath& path = StoreInternals::Path(*store);
  for (int level = height; level >= 0; --level) {
    EXPECT_EQ(path.position[size_t(2 * level)], path.count[size_t(2 * level)]) << level;
  }
}

// Two-level trees planted block by block: a root (block 1) over index nodes A (block 2) and
// B (block 3), each over leaves of one entry; keys ascend from the left.
struct PlantedTree {
  int leftCount;
  int rightCount;
  IndexEntries left, right;  // the entries of A and B
  int leaves = 0;

  PlantedTree(int leftEntries, int rightEntries, FileImage& image)
      : leftCount(leftEntries), rightCount(rightEntries) {
    int block = 4;
    for (IndexEntries* node : {&left, &right}) {
      int count = node == &left ? leftCount : rightCount;
      for (int j = 0; j < count; ++j, ++block, ++leaves) {
        std::string key = AppKey((leaves + 1) * 10);
        image.Leaf(block, {{key, RecordFor(key, 0)}});
        node->emplace_back(key, block);
      }
    }
    image.Index(2, left);
    image.Index(3, right);
    image.Index(1, {{left.back().first, 2}, {right.back().first, 3}});
    image.Slot(1, 1, 10, 393, 2);
  }
  static int Blocks(int leftEntries, int rightEntries) { return 4 + leftEntries + rightEntries; }
};

struct RebalanceCase : testing::NamedCase {
  int leftCount, rightCount;
  bool purgeUnderLeft;  // the purged leaf hangs under A (then B is the neighbour)
  bool merges;
};

class RebalanceTest : public StoreTest, public ::testing::WithParamInterface<RebalanceCase> {};

TEST_P(RebalanceTest, AnIndexNodeUnderHalfFullMergesOrSharesWithItsNeighbour) {
  const RebalanceCase& c = GetParam();
  FileImage image(PlantedTree::Blocks(c.leftCount, c.rightCount));
  PlantedTree tree(c.leftCount, c.rightCount, image);
  OpenImage(image);
  ExpectSound();
  IndexEntries& shrinking = c.purgeUnderLeft ? tree.left : tree.right;
  auto purged = shrinking.begin() + 10;
  int purgedLeaf = purged->second;
  std::string purgedKey = purged->first;
  shrinking.erase(purged);

  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  ASSERT_EQ(store->PurgeRecord(1, purgedKey), StoreStatus::kOk);
  StoreInternals::TraceWrites(*store, nullptr);

  std::string file = FileBytes();
  if (c.merges) {
    // All entries in A's block; B's block freed after the leaf, so it heads the list.
    IndexEntries merged = tree.left;
    merged.insert(merged.end(), tree.right.begin(), tree.right.end());
    ASSERT_EQ(merged.size(), 85u);
    EXPECT_EQ(IndexNode(BlockOf(file, 2)), merged);
    EXPECT_EQ(IndexNode(BlockOf(file, 1)), (IndexEntries{{merged.back().first, 2}}));
    EXPECT_EQ(StoreInternals::FreeListHead(*store), 3);
    EXPECT_EQ(Int16At(file, 3 * 1024), purgedLeaf);
    EXPECT_EQ(written, (std::vector<int>{purgedLeaf, 0, 3, 0, 2, 1}));
    EXPECT_EQ(StoreInternals::Slot(*store, 1).height, 2) << "a root of one entry stays the root";
  } else {
    IndexEntries all = tree.left;
    all.insert(all.end(), tree.right.begin(), tree.right.end());
    IndexEntries left(all.begin(), all.begin() + 46), right(all.begin() + 46, all.end());
    ASSERT_EQ(right.size(), 46u);
    EXPECT_EQ(IndexNode(BlockOf(file, 2)), left);
    EXPECT_EQ(IndexNode(BlockOf(file, 3)), right);
    EXPECT_EQ(IndexNode(BlockOf(file, 1)),
              (IndexEntries{{left.back().first, 2}, {right.back().first, 3}}));
    EXPECT_EQ(written, (std::vector<int>{purgedLeaf, 0, 2, 3, 1}));
  }
  ExpectSound();
  EXPECT_EQ(ScanKeys().size(), size_t(tree.leaves - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebalanceTest,
    ::testing::Values(RebalanceCase{"LeftNeighbourOf43Merges", 43, 43, false, true},
                      RebalanceCase{"LeftNeighbourOf50Shares", 50, 43, false, false},
                      RebalanceCase{"FirstChildMergesWithTheRightNeighbour", 43, 43, true, true},
                      RebalanceCase{"FirstChildSharesWithTheRightNeighbour", 43, 50, true, false}),
    testing::CaseName());

TEST_F(TreeTest, PurgingTheOnlyEntryOfALeafRootLeavesAnEmptyLeaf) {
  WriteAll({1});
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  ASSERT_EQ(store->PurgeRecord(1, AppKey(1)), StoreStatus::kOk);
  EXPECT_EQ(written, (std::vector<int>{1, 0})) << "the leaf, then the directory";
  EXPECT_EQ(Int16At(Block(1), 0), 0);
  EXPECT_EQ(StoreInternals::Slot(*store, 1).height, 0);
  EXPECT_EQ(store->TableDefined(1), StoreStatus::kOk);
  std::string key(10, '\0');
  EXPECT_EQ(store->ReadNextRecord(1, key), StoreStatus::kNotFound);
}

TEST_F(TreeTest, PurgingTheLastEntryOfATallerTreeMakesTheRootAnEmptyLeaf) {
  WriteAll({10, 20, 30});  // root 15 over [k10] in 1 and [k20, k30] in 16
  ASSERT_EQ(store->PurgeRecord(1, AppKey(10)), StoreStatus::kOk);
  EXPECT_EQ(IndexNode(Block(15)), (IndexEntries{{AppKey(30), 16}}));
  ASSERT_EQ(store->PurgeRecord(1, AppKey(20)), StoreStatus::kOk);
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  ASSERT_EQ(store->PurgeRecord(1, AppKey(30)), StoreStatus::kOk);
  EXPECT_EQ(written, (std::vector<int>{16, 0, 15, 0}));
  EXPECT_EQ(StoreInternals::Slot(*store, 1).root, 15);
  EXPECT_EQ(StoreInternals::Slot(*store, 1).height, 0);
  EXPECT_EQ(Int16At(Block(15), 0), 0);
  EXPECT_EQ(store->ReadRecord(1, AppKey(30)), StoreStatus::kNotFound);
  ASSERT_EQ(Write(AppKey(40), RecordFor(AppKey(40), 1)), StoreStatus::kOk);
  EXPECT_EQ(LeafKeys(Block(15)), std::vector<std::string>{AppKey(40)});
  ExpectSound();
}

class HighKeyTest : public StoreTest {
 protected:
  // Root 1 over A (2) and B (3); A over leaves 4 [10, 20] and 5 [30, 40]; B over 6 [50, 60]
  // and 7 [70, 80].
  HighKeyTest() {
    FileImage image(8);
    int leaf = 4;
    for (int first : {10, 30, 50, 70}) {
      image.Leaf(leaf++, {{AppKey(first), RecordFor(AppKey(first), 0)},
                          {AppKey(first + 10), RecordFor(AppKey(first + 10), 0)}});
    }
    image.Index(2, {{AppKey(20), 4}, {AppKey(40), 5}});
    image.Index(3, {{AppKey(60), 6}, {AppKey(80), 7}});
    image.Index(1, {{AppKey(40), 2}, {AppKey(80), 3}});
    image.Slot(1, 1, 10, 393, 2);
    OpenImage(image);
  }
  std::vector<int> Purge(int n) {
    std::vector<int> written;
    StoreInternals::TraceWrites(*store, &written);
    EXPECT_EQ(store->PurgeRecord(1, AppKey(n)), StoreStatus::kOk);
    StoreInternals::TraceWrites(*store, nullptr);
    return written;
  }
};

TEST_F(HighKeyTest, PurgingALeafsLastEntryCarriesTheNewHighKeyUpAsFarAsItIsLast) {
  EXPECT_EQ(Purge(20), (std::vector<int>{4, 2})) << "A's first entry changes, the root does not";
  EXPECT_EQ(IndexNode(Block(2)), (IndexEntries{{AppKey(10), 4}, {AppKey(40), 5}}));
  EXPECT_EQ(Purge(40), (std::vector<int>{5, 2, 1}));
  EXPECT_EQ(IndexNode(Block(2)), (IndexEntries{{AppKey(10), 4}, {AppKey(30), 5}}));
  EXPECT_EQ(IndexNode(Block(1)), (IndexEntries{{AppKey(30), 2}, {AppKey(80), 3}}));
  ExpectSound();
}

TEST_F(HighKeyTest, PurgingALeafsFirstEntryChangesNoIndexEntry) {
  long readsBefore = store->FileCounts().reads;
  EXPECT_EQ(Purge(50), std::vector<int>{6});
  EXPECT_EQ(store->FileCounts().reads - readsBefore, 3 + 1) << "the parent is read and matches";
  EXPECT_EQ(LeafKeys(Block(6)), std::vector<std::string>{AppKey(60)});
  ExpectSound();
}

TEST_F(TreeTest, ReadNextFromTheNullKeyVisitsEveryEntryOnceThenAnswersOne) {
  std::vector<int> numbers;
  for (int n = 1; n <= 250; ++n) numbers.push_back(n * 37 % 251);
  WriteAll(numbers);
  std::vector<std::string> expected;
  for (int n : numbers) expected.push_back(AppKey(n));
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> keys;
  std::string key(10, '\0');
  while (store->ReadNextRecord(1, key) == StoreStatus::kOk) {
    keys.push_back(key);
    ASSERT_EQ(RecordArea(), RecordFor(key, 1));
  }
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(key, expected.back()) << "the key is unchanged by the answer 1";
  EXPECT_EQ(RecordArea(), RecordFor(expected.back(), 1));
}

TEST_F(TreeTest, ReadNextFindsTheSmallestGreaterKey) {
  WriteAll({10, 20, 30, 40, 50});
  struct Case {
    std::string from;
    StoreStatus status;
    std::string found;
  };
  constexpr StoreStatus kOk = StoreStatus::kOk;
  constexpr StoreStatus kNone = StoreStatus::kNotFound;
  const Case cases[] = {{AppKey(15), kOk, AppKey(20)},
                        {AppKey(20), kOk, AppKey(30)},
                        {std::string(10, '\0'), kOk, AppKey(10)},
                        {"", kOk, AppKey(10)},
                        {AppKey(50), kNone, AppKey(50)},
                        {AppKey(60), kNone, AppKey(60)},
                        {std::string(10, '\xFF'), kNone, std::string(10, '\xFF')}};
  for (const Case& c : cases) {
    std::string key = c.from;
    EXPECT_EQ(store->ReadNextRecord(1, key), c.status) << c.from;
    EXPECT_EQ(key, c.found);
  }
  // A stored null key is itself skipped by a scan that starts from it.
  ASSERT_EQ(Write(std::string(10, '\0'), RecordFor("", 0)), StoreStatus::kOk);
  std::string key(10, '\0');
  ASSERT_EQ(store->ReadNextRecord(1, key), StoreStatus::kOk);
  EXPECT_EQ(key, AppKey(10));
}

TEST_F(TreeTest, AnAbsentKeyLeavesTheRecordAreaAsItWas) {
  WriteAll({10, 20, 30});
  ASSERT_EQ(store->ReadRecord(1, AppKey(20)), StoreStatus::kOk);
  std::string lastKey = AppKey(30);
  lastKey.back() = '1';  // differs from a stored key in its last byte only
  EXPECT_EQ(store->ReadRecord(1, lastKey), StoreStatus::kNotFound);
  EXPECT_EQ(store->ReadRecord(1, AppKey(25)), StoreStatus::kNotFound);
  EXPECT_EQ(RecordArea(), RecordFor(AppKey(20), 1));
}

// Nodes are searched by halving. Every scan must still stop where a scan from the first
// entry stops: at the first key equal or greater (mode 0) or greater (mode 1), else past the
// last entry, with the key of the last entry looked at recorded and the child chosen from it.
TEST_F(StoreTest, EachNodeScanStopsWhereAScanFromTheFirstEntryStops) {
  DefineTable(4, 1);  // 204 entries per leaf, 170 per index node
  // Four-byte keys of multiples of 6,000,000, so every byte value up to 0xFF occurs in front.
  auto keyOf = [](uint32_t n) {
    uint32_t value = n * 3000000u;
    std::string key(4, '\0');
    for (size_t b = 0; b < 4; ++b) key[b] = static_cast<char>(value >> (24 - 8 * b));
    return key;
  };
  std::vector<uint32_t> even;
  for (uint32_t n = 0; n < 1400; n += 2) even.push_back(n);
  std::shuffle(even.begin(), even.end(), std::mt19937(5));
  for (uint32_t n : even) ASSERT_EQ(Write(keyOf(n), "r"), StoreStatus::kOk);
  ASSERT_EQ(StoreInternals::Slot(*store, 1).height, 1);
  ASSERT_EQ(StoreInternals::SelectTable(*store, 1), StoreStatus::kOk);
  const std::string file = FileBytes();
  std::vector<std::string> probes = {"", std::string(4, '\xFF'), std::string(3, '\0')};
  for (uint32_t n = 0; n <= 1400; ++n) probes.push_back(keyOf(n));
  for (const std::string& probe : probes) {
    for (int mode : {0, 1}) {
      StoreStatus status = StoreInternals::SearchKey(*store, probe, mode);
      const DescentPath& path = StoreInternals::Path(*store);
      for (int level = 1; level >= 0; --level) {
        SCOPED_TRACE("mode " + std::to_string(mode) + ", level " + std::to_string(level));
        size_t k = static_cast<size_t>(2 * level);
        std::string node = BlockOf(file, path.block[k]);
        int entrySize = level == 0 ? 5 : 6;
        int count = Int16At(node, 0);
        int stop = 0;
        std::string looked;
        for (; stop < count; ++stop) {
          looked = node.substr(2 + static_cast<size_t>(stop * entrySize), 4);
          if (looked > probe || (mode == 0 && looked == probe)) break;
        }
        ASSERT_EQ(path.count[k], count);
        ASSERT_EQ(path.position[k], stop);
        ASSERT_EQ(path.key[k], looked);
        if (level > 0) {
          size_t child = 2 + static_cast<size_t>(std::min(stop, count - 1) * entrySize) + 4;
          ASSERT_EQ(path.block[k - 2], Int16At(node, child));
        } else {
          bool found = stop < count && (mode == 0 ? looked == probe : looked > probe);
          ASSERT_EQ(status, found ? StoreStatus::kOk : StoreStatus::kNotFound);
        }
      }
    }
  }
}

// The import's lookup of a key answers as the descent of ReadRecord does, on every level of a
// tree three levels high, for keys stored, between them and outside them, and writes nothing.
TEST_F(TreeTest, FindStoredKeyAnswersAsReadRecordAndWritesNothing) {
  std::vector<int> even;
  for (int n = 2; n <= 400; n += 2) even.push_back(n);
  std::shuffle(even.begin(), even.end(), std::mt19937(3));
  WriteAll(even);
  ASSERT_EQ(StoreInternals::Slot(*store, 1).height, 2);
  const std::string before = FileBytes();
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  for (int n = 0; n <= 402; ++n) {
    SCOPED_TRACE(n);
    const std::string key = AppKey(n);
    EXPECT_EQ(FindStoredKey(*store, 1, key), store->ReadRecord(1, key));
  }
  EXPECT_EQ(FindStoredKey(*store, 1, ""), StoreStatus::kNotFound);
  EXPECT_EQ(FindStoredKey(*store, 2, AppKey(2)), StoreStatus::kNotFound);  // no such table
  StoreInternals::TraceWrites(*store, nullptr);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(TreeTest, AnEmptyTableHasNothingToRead) {
  EXPECT_EQ(store->ReadRecord(1, AppKey(1)), StoreStatus::kNotFound);
  std::string key(10, '\0');
  EXPECT_EQ(store->ReadNextRecord(1, key), StoreStatus::kNotFound);
  EXPECT_EQ(store->PurgeRecord(1, AppKey(1)), StoreStatus::kNotFound);
}

TEST_F(TreeTest, EachOperationAnswersForTablesThatCannotBeUsed) {
  WriteAll({1});
  std::string before = FileBytes();
  std::string key = AppKey(1);
  for (int table : {0, 21, 2}) {  // outside 1 to 20, and a table never defined
    EXPECT_EQ(store->ReadRecord(table, key), StoreStatus::kDamaged) << table;
    EXPECT_EQ(store->ReadNextRecord(table, key), StoreStatus::kDamaged) << table;
    EXPECT_EQ(store->WriteRecord(table, key), StoreStatus::kDamaged) << table;
    EXPECT_EQ(store->PurgeRecord(table, key), StoreStatus::kNotFound) << table;
  }
  EXPECT_EQ(store->WriteRecord(1, "SHORT"), StoreStatus::kDamaged) << "a key of the wrong length";
  EXPECT_EQ(store->PurgeRecord(1, AppKey(2)), StoreStatus::kNotFound);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(store->CloseTable(), StoreStatus::kOk);
}

TEST_F(TreeTest, AWriteThatWouldNeedAnEleventhLevelIsRefusedBeforeAnythingChanges) {
  // Keys of 200 bytes: five entries per index node. Descending keys all go in at the left
  // edge, where every split leaves a node of two entries behind, so the tree is tall.
  ASSERT_EQ(store->DefineTable(2, 200, 300), StoreStatus::kOk);
  auto keyOf = [](uint32_t n) {
    std::string key(200, 'k');
    for (int b = 0; b < 4; ++b) key[size_t(b)] = static_cast<char>(n >> (24 - 8 * b));
    return key;
  };
  uint32_t n = 100000;
  StoreStatus status = StoreStatus::kOk;
  while ((status = Write(keyOf(n), std::string(300, 'r'), 2)) == StoreStatus::kOk) --n;
  EXPECT_EQ(status, StoreStatus::kTooDeep);
  EXPECT_EQ(StoreInternals::Slot(*store, 2).height, 10);
  std::string before = FileBytes();
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  EXPECT_EQ(Write(keyOf(n), std::string(300, 'r'), 2), StoreStatus::kTooDeep);
  StoreInternals::TraceWrites(*store, nullptr);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(FileBytes(), before);
  StoreCheckReport report = CheckTable(*store, 2);
  EXPECT_TRUE(report.Sound()) << report.Text();
  EXPECT_EQ(report.entries, int64_t(100000 - n));
  EXPECT_EQ(Write(keyOf(n + 1), std::string(300, 's'), 2), StoreStatus::kOk)
      << "replacements still work";
}

}  // namespace
}  // namespace phonedb::testing
