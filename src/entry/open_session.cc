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
// deferred) and reads as it was before it. The index is brought in step with that first, then
// the change is played back (what is mended and when the whole index is rebuilt:
// open_session.h). The change only touched the index records of the entries it wrote or
// purged, which are among the keys of the blocks it journalled or added.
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
  } else if (defined) {
    status = RebuildIndex(store, session.index, table);
  } else {
    IndexBuild none;
    session.index.ReplaceWithBuild(none);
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
