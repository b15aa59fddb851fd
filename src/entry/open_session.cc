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

// A stopped program left a change half done: the store still holds it (its playback is
// deferred) and reads as it was before it, and the index may hold that change's numbers or miss
// those it removed. The index is brought in step with the store as it was before the change
// first, and only then is the change played back, so that a stop at any moment leaves the next
// opening a hot journal and either the store untouched or the index already in step.
//
// The change only touched the index records of the entries it wrote or purged, and those are
// among the keys of the blocks it journalled or added (RecordStore::ChangedKeys): the records of
// those keys alone are mended. The whole index is rebuilt instead when that cannot be told: the
// entries' table was not defined before the change (a first start that was stopped; the index is
// then emptied), or the file shows nothing of the change (RecordStore::ChangedKeys answers
// false). It is rebuilt as well when the store flushes its changes (SyncsChanges): that build
// promises a sound index after a power cut, and a cut can leave any part of the index's last
// change on the device, and of the store's writes any part the index does not show; an entry
// write inserts its records in place, moving the records after them, so a torn insertion can
// lose or repeat records of other keys. Without the flushes a stop is a stop of the program,
// after which the file system holds every write it made, whole. A store whose entries cannot be
// read for it answers -1 with the journal left hot, so that every later opening finds it damaged
// again. A table not yet defined is defined after the playback, in a change of its own.
StoreStatus RecoverIndex(EntrySession& session, std::string* problem) {
  RecordStore& store = session.store;
  int table = session.config.tableNumber;
  bool defined = store.TableDefined(table) == StoreStatus::kOk;
  if (defined && CheckTableShape(session, problem) != StoreStatus::kOk) {
    return StoreStatus::kDamaged;
  }
  std::vector<std::string> keys;
  StoreStatus status = StoreStatus::kOk;
  if (defined && !store.SyncsChanges() && store.ChangedKeys(table, keys)) {
    status = MendIndexForKeys(store, session.index, table, keys);
  } else {
    std::vector<IndexRecord> records;
    if (defined) status = ReadIndexRecords(store, table, records);
    if (status == StoreStatus::kOk) session.index.ReplaceRecords(std::move(records));
  }
  if (status != StoreStatus::kOk) {
    if (problem != nullptr) *problem = "damaged: the entries cannot be read to rebuild the index";
    return StoreStatus::kDamaged;
  }
  status = store.PlayBackDeferred();
  if (status == StoreStatus::kOk && !defined) {
    status = store.DefineTable(table, kEntryKeyLength, session.config.recordLength);
  }
  if (status != StoreStatus::kOk && problem != nullptr) {
    *problem = "the store answered " + std::to_string(StatusNumber(status));
  }
  return status;
}

}  // namespace

StoreStatus OpenSession(EntrySession& session, std::string* problem, StoreLock lock) {
  RecordStore& store = session.store;
  int table = session.config.tableNumber;
  store.DeferPlayback(lock == StoreLock::kExclusive);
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
