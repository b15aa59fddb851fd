#include "entry/open_session.h"

#include <vector>

#include "entry/entry_image.h"
#include "entry/index_rebuild.h"
#include "entry/packed_replace.h"

namespace phonedb {

namespace {

// A table defined with other lengths than the configuration's would have every write put
// the entry image over its neighbours' bytes: such a store is taken as damaged.
StoreStatus CheckTableShape(Program& program, std::string* problem) {
  int table = program.config.tableNumber;
  const TableSlot& slot = program.store.Slot(table);
  if (slot.keyLength == kEntryKeyLength && slot.recordLength == program.config.recordLength)
    return 0;
  if (problem != nullptr) {
    *problem = "damaged: table " + std::to_string(table) + " has key length " +
               std::to_string(slot.keyLength) + " and record length " +
               std::to_string(slot.recordLength) + ", not " + std::to_string(kEntryKeyLength) +
               " and " + std::to_string(program.config.recordLength);
  }
  return -1;
}

// The store undid a change a stopped program left half done, and the index may hold that
// change's numbers (or miss those it removed): the index is rebuilt from the store, inside a
// change, so that a stop before the rebuild is whole leaves the journal hot and the next
// opening rebuilds again. A table not yet defined (a first start that was stopped) is defined
// in the same change. A table that cannot be read is found before the change begins, so the
// played journal stays hot and every later opening finds the store damaged again.
StoreStatus RecoverIndex(Program& program, std::string* problem) {
  RecordStore& store = program.store;
  int table = program.config.tableNumber;
  bool defined = store.TableDefined(table) == 0;
  // The entries are read once, before the change, so that the blocks read are not held for
  // its journal.
  std::vector<IndexRecord> records;
  if (defined) {
    if (CheckTableShape(program, problem) != 0) return -1;
    if (ReadIndexRecords(store, table, records) != 0) {
      if (problem != nullptr) *problem = "damaged: the entries cannot be read to rebuild the index";
      return -1;
    }
  }
  StoreStatus status = store.BeginChange();
  if (status == 0 && !defined) {
    status = store.DefineTable(table, kEntryKeyLength, program.config.recordLength);
  }
  if (status == 0) program.index.ReplaceRecords(std::move(records));
  if (status != 0) {
    if (problem != nullptr) *problem = "the store answered " + std::to_string(status);
    return status;
  }
  return store.CommitChange();
}

}  // namespace

StoreStatus OpenSession(Program& program, std::string* problem, StoreLock lock) {
  RecordStore& store = program.store;
  int table = program.config.tableNumber;
  store.KeepPlayedJournalHot(lock == StoreLock::kExclusive);
  StoreStatus status = store.OpenStore(lock);
  if (status == 0 && lock == StoreLock::kExclusive) FinishStoppedReplace(program);
  if (status == 0 && lock == StoreLock::kShared && StoppedReplacePending(program)) {
    if (problem != nullptr) {
      *problem =
          "a stopped program left a change unfinished; starting phonedb, or phonedb-tool "
          "rebuild-index, finishes it";
    }
    store.CloseFile();
    return 1;
  }
  if (status == 0 && store.RecoveredAtOpen()) {
    return RecoverIndex(program, problem);
  }
  if (status == 0) {
    status = store.TableDefined(table);
    if (status == 0) return CheckTableShape(program, problem);
    if (status > 0 && lock == StoreLock::kShared) return 0;
    if (status > 0) status = store.DefineTable(table, kEntryKeyLength, program.config.recordLength);
  }
  if (problem != nullptr && status != 0) {
    *problem = store.OpenProblem().empty() ? "the store answered " + std::to_string(status)
                                           : store.OpenProblem();
  }
  return status;
}

}  // namespace phonedb
