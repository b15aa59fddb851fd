// The store file below the tree, byte for byte: a new file, the directory, the free-block
// list and its growth, the block-size check, table definitions, the lock, and the end of the
// 16-bit block numbers.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "form/console_store_diagnostics.h"
#include "store/record_store_internals.h"
#include "store_test_support.h"

namespace phonedb::testing {
namespace {

using FileTest = StoreTest;

// A file of `blocks` blocks that reads as zero past its directory (a sparse file), with
// `image`'s directory block.
void WriteSparse(const std::string& path, FileImage image, int64_t blocks) {
  WriteFile(path, BlockOf(image.Bytes(), 0));
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(blocks * 1024)), 0);
}

TEST_F(FileTest, ANewFileIsOneDirectoryBlockWithTheBlockSizeInSlotZero) {
  std::string file = FileBytes();
  ASSERT_EQ(file.size(), 1024u);
  EXPECT_EQ(file.substr(0, 8), std::string("\x00\x00\x00\x00\x00\x04\x00\x00", 8));
  EXPECT_EQ(file.substr(8), std::string(1016, '\0'));
  EXPECT_EQ(store->BlockCount(), 1);
  EXPECT_EQ(store->TableDefined(1), StoreStatus::kNotFound);
}

TEST_F(FileTest, TheFirstDefinitionGrowsTheFileBySixteenBlocks) {
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  DefineTable();
  std::string file = FileBytes();
  ASSERT_EQ(file.size(), 17u * 1024);
  EXPECT_EQ(store->BlockCount(), 17);
  // Slot 0: free-list head 16; slot 1: root 1, key 10, record 393, height 0.
  EXPECT_EQ(file.substr(0, 16), Int16String(0) + Int16String(16) + Int16String(1024) +
                                    Int16String(0) + Int16String(1) + Int16String(10) +
                                    Int16String(393) + Int16String(0));
  EXPECT_EQ(Int16At(file, 1024), 0) << "the root is an empty leaf";
  // Block 2 links to 0 and block k to k - 1; after the link each holds what the I/O area
  // held: the directory as last written.
  EXPECT_EQ(BlockOf(file, 2), Int16String(0) + BlockOf(FileImage(1).Bytes(), 0).substr(2));
  for (int k = 3; k <= 16; ++k) {
    EXPECT_EQ(BlockOf(file, k),
              Int16String(k - 1) + Int16String(k - 1) + Int16String(1024) + std::string(1018, '\0'))
        << "block " << k;
  }
  // Each free block, then the directory; then the root, then the directory.
  std::vector<int> expected;
  for (int k = 2; k <= 16; ++k) expected.insert(expected.end(), {k, 0});
  expected.insert(expected.end(), {1, 0});
  EXPECT_EQ(written, expected);
}

TEST_F(FileTest, BlocksAreHandedOutLastFreedFirstAndTheFileGrowsWhenTheListRunsOut) {
  DefineTable();
  std::vector<int> handedOut;
  for (int i = 0; i < 16; ++i) {
    int block = 0;
    ASSERT_EQ(StoreInternals::AllocateBlock(*store, block), StoreStatus::kOk);
    handedOut.push_back(block);
  }
  std::vector<int> expected;
  for (int k = 16; k >= 2; --k) expected.push_back(k);
  expected.push_back(17);
  EXPECT_EQ(handedOut, expected);
  EXPECT_EQ(store->BlockCount(), 33);
  EXPECT_EQ(StoreInternals::FreeListHead(*store), 32);
  std::string file = FileBytes();
  EXPECT_EQ(file.size(), 33u * 1024);
  EXPECT_EQ(Int16At(file, 18 * 1024), 0);
  for (int k = 19; k <= 32; ++k) EXPECT_EQ(Int16At(file, size_t(k) * 1024), k - 1);

  ASSERT_EQ(StoreInternals::FreeBlock(*store, 5), StoreStatus::kOk);
  int block = 0;
  ASSERT_EQ(StoreInternals::AllocateBlock(*store, block), StoreStatus::kOk);
  EXPECT_EQ(block, 5) << "a freed block is the next one handed out";
  ASSERT_EQ(StoreInternals::AllocateBlock(*store, block), StoreStatus::kOk);
  EXPECT_EQ(block, 32);
}

// The store never leaves a partial block (it grows by whole blocks, a stopped change is cut
// back to its old length): a file that ends inside a block lost its end.
TEST_F(FileTest, APartialLastBlockIsRefusedAsDamage) {
  FileImage image(1);
  image.Bytes().resize(1500, '\0');
  store->CloseFile();
  image.WriteTo(DatabasePath());
  EXPECT_EQ(store->OpenStore(), StoreStatus::kDamaged);
  EXPECT_EQ(store->OpenProblem(),
            "damaged: its length, 1500 bytes, is not a whole number of 1024-byte blocks");
  EXPECT_EQ(FileBytes(), image.Bytes());
}

TEST_F(FileTest, AStoredBlockSizeOfZeroIsAcceptedAndKept) {
  FileImage image(1);
  image.PutInt16(0, 4, 0);
  OpenImage(image);
  DefineTable();
  std::string file = FileBytes();
  EXPECT_EQ(Int16At(file, 4), 0);
  EXPECT_EQ(Int16At(file, 8), 1) << "table 1 defined";
}

TEST_F(FileTest, AnyOtherBlockSizeIsRefusedWithALineOnTheConsole) {
  FileImage image(1);
  image.PutInt16(0, 4, 2048);
  store->CloseFile();
  image.WriteTo(DatabasePath());
  ConsoleStoreDiagnostics otherDiagnostics(screen);
  RecordStore other(dir.path(), otherDiagnostics);
  screen.Locate(5, 1);
  EXPECT_EQ(other.OpenStore(), StoreStatus::kNotFound);
  EXPECT_EQ(screen.TrimmedRow(5), "wrong blocksize 2048 not 1024");
  EXPECT_EQ(screen.Text(5, 1, 30), "wrong blocksize 2048 not 1024 ");
  EXPECT_EQ(screen.CursorRow(), 6);
  EXPECT_EQ(FileBytes(), image.Bytes());
}

TEST_F(FileTest, AStoreGivenNoDiagnosticsWritesTheLineToStandardError) {
  FileImage image(1);
  image.PutInt16(0, 4, 512);
  store->CloseFile();
  image.WriteTo(DatabasePath());
  RecordStore other(dir.path());
  ::testing::internal::CaptureStderr();
  StoreStatus status = other.OpenStore();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "wrong blocksize 512 not 1024 \n");
  EXPECT_EQ(status, StoreStatus::kNotFound);
  EXPECT_EQ(screen.Text(1, 1, 80), std::string(80, ' ')) << "nothing on the screen";
}

TEST_F(FileTest, SelectTableTakesOnlyTablesOneToTwenty) {
  DefineTable();
  EXPECT_EQ(StoreInternals::SelectTable(*store, 0), StoreStatus::kNotFound);
  EXPECT_EQ(StoreInternals::SelectTable(*store, 21), StoreStatus::kNotFound);
  EXPECT_EQ(StoreInternals::SelectTable(*store, 2), StoreStatus::kNotFound) << "never defined";
  ASSERT_EQ(StoreInternals::SelectTable(*store, 1), StoreStatus::kOk);
  const TableContext& context = StoreInternals::Context(*store);
  EXPECT_EQ(context.leafEntrySize, 403);
  EXPECT_EQ(context.indexEntrySize, 12);
  EXPECT_EQ(context.leafCapacity, 2);
  EXPECT_EQ(context.indexCapacity, 85);
}

TEST_F(FileTest, ImpossibleDefinitionsAreRefusedAndChangeNothing) {
  struct Case {
    int table, keyLength, recordLength;
  };
  const Case refused[] = {{1, 0, 0},    {1, 10, 1013},  // 2 + 10 + 1013 > 1024
                          {1, 510, 10},  // an index node would hold one entry of 512 bytes
                          {1, 1022, 0}, {1, -1, 20},   {1, 20, -5}, {0, 10, 393}, {21, 10, 393}};
  std::string before = FileBytes();
  for (const Case& c : refused) {
    EXPECT_EQ(store->DefineTable(c.table, c.keyLength, c.recordLength), StoreStatus::kNotFound)
        << c.table << " " << c.keyLength << " " << c.recordLength;
  }
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(store->DefineTable(1, 10, 1012), StoreStatus::kOk) << "a leaf entry that just fits";
  EXPECT_EQ(store->DefineTable(2, 509, 0), StoreStatus::kOk)
      << "an index node that just holds two entries";
  EXPECT_EQ(store->DefineTable(3, 0, 5), StoreStatus::kOk) << "a key length of 0 is possible";
  EXPECT_EQ(store->TableDefined(2), StoreStatus::kOk);
  EXPECT_EQ(store->TableDefined(4), StoreStatus::kNotFound);
  EXPECT_EQ(store->TableDefined(0), StoreStatus::kNotFound);
  EXPECT_EQ(store->TableDefined(21), StoreStatus::kNotFound);
}

TEST_F(FileTest, TheLargestKeyLengthSplitsItsRootIntoTwoEntries) {
  // Key length 509: index nodes of 2 entries of 511 bytes, leaves of 2 entries of 510.
  DefineTable(509, 1);
  std::vector<std::string> keys;
  for (char c : std::string("ACBEDGF")) {
    keys.push_back(std::string(509, c));
    ASSERT_EQ(Write(keys.back(), "r"), StoreStatus::kOk);
    ExpectSound();
  }
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(ScanKeys(""), keys);
  EXPECT_GE(StoreInternals::Slot(*store, 1).height, 2);
}

TEST_F(FileTest, ASecondStoreOnTheSameFileGetsStatusOneAndTouchesNothing) {
  DefineTable();
  ASSERT_EQ(Write(AppKey(1), RecordFor(AppKey(1), 1)), StoreStatus::kOk);
  std::string before = FileBytes();
  ScreenBuffer otherScreen;
  ConsoleStoreDiagnostics otherDiagnostics(otherScreen);
  RecordStore other(dir.path(), otherDiagnostics);
  EXPECT_EQ(other.OpenStore(), StoreStatus::kNotFound);
  EXPECT_EQ(FileBytes(), before);
  // Growing the file closes and reopens it; the lock stays all the while.
  for (int n = 2; n < 40; ++n)
    ASSERT_EQ(Write(AppKey(n), RecordFor(AppKey(n), 1)), StoreStatus::kOk);
  EXPECT_GT(store->BlockCount(), 17);
  EXPECT_EQ(other.OpenStore(), StoreStatus::kNotFound);
  store->CloseFile();
  EXPECT_EQ(other.OpenStore(), StoreStatus::kOk) << "the lock goes with the close";
  EXPECT_EQ(other.ReadRecord(1, AppKey(39)), StoreStatus::kOk);
}

TEST_F(FileTest, BlockNumbersStopAtTheSixteenBitLimit) {
  store->CloseFile();
  FileImage image(1);
  image.Slot(1, 1, 10, 393, 0);  // the root leaf, block 1, is empty (all zero)
  WriteSparse(DatabasePath(), image, 32760);
  Open();
  int block = 0;
  ASSERT_EQ(StoreInternals::AllocateBlock(*store, block), StoreStatus::kOk);
  EXPECT_EQ(block, 32760);
  EXPECT_EQ(store->BlockCount(), 32768) << "only blocks up to 32767 were added";
  EXPECT_EQ(FileBytes().size(), 32768u * 1024);
  for (int expected = 32767; expected >= 32761; --expected) {
    ASSERT_EQ(StoreInternals::AllocateBlock(*store, block), StoreStatus::kOk);
    EXPECT_EQ(block, expected);
  }
  std::string before = FileBytes();
  EXPECT_EQ(StoreInternals::AllocateBlock(*store, block), StoreStatus::kStoreFull);
  EXPECT_EQ(block, 0);
  EXPECT_EQ(StoreInternals::FreeBlock(*store, 32768), StoreStatus::kNotFound);
  EXPECT_EQ(FileBytes(), before);
}

TEST_F(FileTest, AWriteThatNeedsABlockPastTheLimitIsRefusedBeforeAnythingChanges) {
  FileImage image(2);
  image.Slot(1, 1, 10, 393, 0);
  image.Leaf(1, {{AppKey(1), RecordFor(AppKey(1), 0)}, {AppKey(3), RecordFor(AppKey(3), 0)}});
  store->CloseFile();
  image.WriteTo(DatabasePath());
  ASSERT_EQ(::truncate(DatabasePath().c_str(), 32768 * 1024), 0);
  Open();
  std::string before = FileBytes();
  std::vector<int> written;
  StoreInternals::TraceWrites(*store, &written);
  EXPECT_EQ(Write(AppKey(2), RecordFor(AppKey(2), 1)), StoreStatus::kStoreFull);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(FileBytes(), before);
  EXPECT_EQ(Write(AppKey(3), RecordFor(AppKey(3), 1)), StoreStatus::kOk)
      << "a replacement needs no block";
  ASSERT_EQ(store->PurgeRecord(1, AppKey(1)), StoreStatus::kOk);
  EXPECT_EQ(Write(AppKey(2), RecordFor(AppKey(2), 1)), StoreStatus::kOk)
      << "room in the leaf again";
}

// The file grows by the same 16 blocks at a time however much room is reserved ahead of it:
// a change that grows a store many times (past several reservations) after one undone that
// did so, and the same writes made one change each, leave the same file, as long as its
// blocks say; the undone change leaves the file as it was.
TEST_F(FileTest, AChangeThatGrowsTheFileManyTimesLeavesTheSameFileAsGrowthsOneAtATime) {
  const int records = 3000;
  auto writeAll = [](StoreHarness& harness) {
    for (int i = 0; i < records; ++i) {
      std::string key = AppKey(i * 7919 % records);
      ASSERT_EQ(harness.Write(key, RecordFor(key, 1)), StoreStatus::kOk) << i;
    }
  };
  DefineTable();
  const std::string defined = FileBytes();
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  writeAll(*this);
  ASSERT_EQ(store->UndoChange(), StoreStatus::kOk);
  EXPECT_EQ(FileBytes(), defined) << "the undone change leaves the file as it was";
  ASSERT_EQ(store->BeginChange(), StoreStatus::kOk);
  writeAll(*this);
  ASSERT_EQ(store->CommitChange(), StoreStatus::kOk);
  EXPECT_GT(store->BlockCount(), 1000) << "grown past several reservations";
  EXPECT_EQ(FileBytes().size(), static_cast<size_t>(store->BlockCount()) * 1024);

  StoreHarness oneAtATime;
  oneAtATime.DefineTable();
  writeAll(oneAtATime);
  EXPECT_EQ(oneAtATime.store->BlockCount(), store->BlockCount());
  EXPECT_TRUE(oneAtATime.FileBytes() == FileBytes());
  ExpectSound();
}

}  // namespace
}  // namespace phonedb::testing
