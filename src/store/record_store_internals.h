// The store's block-level operations, for the store checker and the store's own tests and
// fuzz harness: reading and writing blocks through the working memory, the table directory,
// the free-block list, the descent and what it found. Nothing above the store includes this;
// callers there use record_store.h. Each operation is RecordStore's own of the same name.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "store/record_store.h"

namespace phonedb {

class StoreInternals {
 public:
  static int ReadBlock(RecordStore& store, int block, int address) {
    return store.ReadBlock(block, address);
  }
  static bool BlockHeldWhole(const RecordStore& store) { return store.BlockHeldWhole(); }
  static void WriteBlock(RecordStore& store, int block, int address) {
    store.WriteBlock(block, address);
  }
  static void LoadDirectory(RecordStore& store) { store.LoadDirectory(); }
  static void SaveDirectory(RecordStore& store) { store.SaveDirectory(); }
  [[nodiscard]] static StoreStatus AllocateBlock(RecordStore& store, int& block) {
    return store.AllocateBlock(block);
  }
  [[nodiscard]] static StoreStatus FreeBlock(RecordStore& store, int block) {
    return store.FreeBlock(block);
  }
  [[nodiscard]] static StoreStatus ExtendFile(RecordStore& store, int& block) {
    return store.ExtendFile(block);
  }
  [[nodiscard]] static StoreStatus SelectTable(RecordStore& store, int tableNumber) {
    return store.SelectTable(tableNumber);
  }
  [[nodiscard]] static StoreStatus SearchKey(RecordStore& store, const std::string& key,
                                             int searchMode) {
    return store.SearchKey(key, searchMode);
  }
  static void WriteNode(RecordStore& store, int pathIndex) { store.WriteNode(pathIndex); }
  static std::string CopyRecordOut(RecordStore& store) { return store.CopyRecordOut(); }
  static int BufferAddress(int pathIndex) { return RecordStore::BufferAddress(pathIndex); }
  static int InspectBlock(const RecordStore& store, int block,
                          std::array<unsigned char, kBlockSize>& bytes) {
    return store.InspectBlock(block, bytes);
  }
  static const unsigned char* ViewBlock(const RecordStore& store, int block) {
    return store.ViewBlock(block);
  }
  static const DescentPath& Path(const RecordStore& store) { return store.Path(); }
  static const TableContext& Context(const RecordStore& store) { return store.Context(); }
  static const TableSlot& Slot(const RecordStore& store, int slotNumber) {
    return store.Slot(slotNumber);
  }
  static int FreeListHead(const RecordStore& store) { return store.FreeListHead(); }
  static void TraceWrites(RecordStore& store, std::vector<int>* log) { store.TraceWrites(log); }
};

}  // namespace phonedb
