// Building a store file whose trees are packed: every leaf and every index node as full as
// its capacity lets it be (only the last two nodes of a level may share their entries, so
// that neither is under half full), in the format RecordStore reads and changes as any other
// (see record_store.cc), with an empty free-block list. A table of n entries takes the
// fewest blocks a tree of them can take: a store written in key order one entry at a time
// fills its leaves half, a packed one holds twice as many entries in the same blocks.
//
// The file is written from its start to its end in one pass, at a path of its own (the store
// takes it with RecordStore::TakeFile), so the store it will replace is not touched while it
// is built. A failing system call ends the program; the file is then left unfinished at its
// path, for the next opening to remove.
//
//   PackedBuild build(path);
//   if (build.BeginTable(1, 10, 393, count) != 0) ...   // the store would be too large
//   for (...) build.Add(key, record);                   // ascending keys, `count` of them
//   build.EndTable();
//   build.Finish(sync);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/record_store.h"

namespace phonedb {

class PackedBuild {
 public:
  // Creates `path` (an existing file there is emptied).
  explicit PackedBuild(std::string path);
  ~PackedBuild();
  PackedBuild(const PackedBuild&) = delete;
  PackedBuild& operator=(const PackedBuild&) = delete;

  // The blocks a packed table of `entries` entries of these lengths takes.
  static int64_t TableBlocks(int keyLength, int recordLength, int64_t entries);
  // The most entries of these lengths a store file of one packed table can hold.
  static int64_t MostEntries(int keyLength, int recordLength);

  // Starts table `tableNumber` (1 to 20, not begun before) with `entries` entries to come.
  // 0; 1 for a table number or lengths DefineTable refuses; StoreStatus::kStoreFull
  // when the file would need a block above RecordStore::kHighestBlock. Nothing is written
  // for a refused table, and the build goes on without it.
  [[nodiscard]] StoreStatus BeginTable(int tableNumber, int keyLength, int recordLength,
                                       int64_t entries);
  // The next entry of the table begun: key-length and record-length bytes, keys ascending.
  void Add(std::string_view key, std::string_view record);
  // Writes the table's index nodes above its leaves; every entry announced must have come.
  void EndTable();
  // Writes the directory block and closes the file, flushing it to the device first when
  // `sync`.
  void Finish(bool sync);

  int64_t Blocks() const { return nextBlock_; }

 private:
  // A level's node sizes: as many full nodes as the entries give, the last two sharing when
  // the last alone would be under half full.
  struct LevelShape {
    int64_t entries = 0;
    int capacity = 1;
    int64_t Nodes() const;
    int Size(int64_t node) const;
  };
  // The index entry a written node leaves for its parent.
  struct Child {
    std::string highKey;
    int block = 0;
  };

  // Writes `node` (1024 bytes) as the next block and answers its number.
  int WriteNode(const unsigned char* node);
  void FlushWrites();
  void StartLeaf();

  std::string path_;
  int fd_ = -1;
  int64_t nextBlock_ = 1;  // block 0 is the directory
  std::array<TableSlot, RecordStore::kTableLimit + 1> slots_{};
  std::string pending_;  // whole blocks not yet written, from pendingFirst_ on
  int64_t pendingFirst_ = 1;

  // The table being built.
  int table_ = 0;
  int keyLength_ = 0;
  int recordLength_ = 0;
  int64_t expected_ = 0;
  int64_t added_ = 0;
  LevelShape leaves_;
  int64_t leaf_ = 0;  // the leaf being filled
  std::array<unsigned char, kBlockSize> node_{};
  int count_ = 0;
  std::vector<Child> children_;
};

}  // namespace phonedb
