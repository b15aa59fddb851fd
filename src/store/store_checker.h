// The store checker: walks one table of an open store from its root and verifies what a
// sound file guarantees, reporting every problem found in words. It reads the file directly
// and leaves the store's working memory, directory and descent path as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "store/record_store.h"

namespace phonedb {

struct StoreCheckReport {
  // One sentence per problem, in the order found; empty for a sound table.
  std::vector<std::string> problems;
  int64_t entries = 0;       // leaf entries reached
  int64_t treeProblems = 0;  // problems of the table's slot and tree (the rest: the free list)
  int64_t nodes = 0;         // tree blocks reached
  int64_t freeBlocks = 0;    // blocks on the free-block list up to its end or first fault
  int height = 0;

  bool Sound() const { return problems.empty(); }
  // Whether the table's slot and tree are sound, whatever the free-block list.
  bool TreeSound() const { return treeProblems == 0; }
  // The problems, one per line.
  std::string Text() const;
};

// Verifies table `tableNumber` (1 to 20) and the free-block list: the slot's lengths and
// height are possible; every node is a whole block of the file, reached once, with a count
// within its capacity (and entries in every index node and every node but the root); all
// leaves are at level 0; keys ascend strictly across the table; every index entry's key is
// its child's last key; and the free-block list stays inside the file, has no cycle and
// shares no block with the tree.
StoreCheckReport CheckTable(const RecordStore& store, int tableNumber);

}  // namespace phonedb
