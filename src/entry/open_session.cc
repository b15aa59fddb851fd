#include "entry/open_session.h"

#include <vector>

#include "entry/entry_image.h"
#include "entry/index_rebuild.h"
#include "entry/packed_replace.h"

namespace phonedb {

namespace {

// A table defined with other lengths than the configuration's would have every write put
// the entry image over its neighbours' bytes: such a store is taken as damaged.
StoreStatus CheckTableShape(EntrySession& session, std::string* problem) {
  int table = session.config.tableNumber;
  const TableSlot& slot = session.store.DescribeTable(table);
  if (slot.keyLength == kEntryKeyLength && slot.recordLength == session.config.recordLength)
    return StoreStatus::kOk;
  if (problem != nullptr) {
    *problem = "damaged: table " + std::to_string(table) + " has key length " +
               std::to_string(slot.keyLength) + " and record length " +
               std::to_string(slot.recordLength) + ", not " + std::to_string(kEntryKeyLength) +
               " and " + std::to_string(session.config.recordLength);
  }
  return StoreStatus::kDamaged;
}

// The store undid a change a stopped program left half done, and the index may hold that
// change's numbers (or miss those it removed): the index is rebuilt from the store, inside a
// change, so that a stop before the rebuild is whole leaves the journal hot and the next
// opening rebuilds again. A table not yet defined (a first start that was stopped) is defined
// in the same change. A table that cannot be read is found before the change begins, so the
// played journal stays hot and every later opening finds the store damaged again.
StoreStatus RecoverIndex(EntrySession& session, std::string* problem) {
  RecordStore& store = session.store;
  int table = session.config.tableNumber;
  bool defined = store.TableDefined(table) == StoreStatus::kOk;
  // The entries are read once, before the change, so that the blocks read are not held for
  // its journal.
  std::vector<IndexRecord> records;
  if (defined) {
    if (CheckTableShape(session, problem) != StoreStatus::kOk) return StoreStatus::kDamaged;
    if (ReadIndexRecords(store, table, records) != StoreStatus::kOk) {
      if (problem != nullptr) *problem = "damaged: the entries cannot be read to rebuild the index";
      return StoreStatus::kDamaged;
    }
  }
  StoreStatus status = store.BeginChange();
  if (status == StoreStatus::kOk && !defined) {
    status = store.DefineTable(table, kEntryKeyLength, session.config.recordLength);
  }
  if (status == StoreStatus::kOk) session.index.ReplaceRecords(std::move(records));
  if (status != StoreStatus::kOk) {
    if (problem != nullptr) *problem = "the store answered " + std::to_string(StatusNumber(status));
    return status;
  }
  return store.CommitChange();
}

}  // namespace

StoreStatus OpenSession(EntrySession& session, std::string* problem, StoreLock lock) {
  RecordStore& store = session.store;
  int table = session.config.tableNumber;
  store.KeepPlayedJournalHot(lock == StoreLock::kExclusive);
  StoreStatus status = store.OpenStore(lock);
  if (status == StoreStatus::kOk && lock == StoreLock::kExclusive) FinishStoppedReplace(session);
  if (status == StoreStatus::kOk && lock == StoreLock::kShared && StoppedReplacePending(session)) {
    if (problem != nullptr) {
      *problem =
          "a stopped program left a change unfinished; starting phonedb, or phonedb-tool "
          "rebuild-index, finishes it";
    }
    store.CloseFile();
    return StoreStatus::kNotFound;
  }
  if (status == StoreStatus::kOk && store.RecoveredAtOpen()) {
    return RecoverIndex(session, problem);
  }
  if (status == StoreStatus::kOk) {
    status = store.TableDefined(table);
    if (status == StoreStatus::kOk) return CheckTableShape(session, problem);
    if (IsRefusal(status) && lock == StoreLock::kShared) return StoreStatus::kOk;
    if (IsRefusal(status))
      status = store.DefineTable(table, kEntryKeyLength, session.config.recordLength);
  }
  if (problem != nullptr && status != StoreStatus::kOk) {
    *problem = store.OpenProblem().empty()
                   ? "the store answered " + std::to_string(StatusNumber(status))
                   : store.OpenProblem();
  }
  return status;
}

}  // namespace phonedb
