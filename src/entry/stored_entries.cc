#include "entry/stored_entries.h"

#include "entry/entry_image.h"
#include "entry/entry_operations.h"

namespace phonedb {

StoredWalkEnd WalkStoredRecords(RecordStore& store, int tableNumber,
                                const StoredRecordVisit& visit) {
  StoredWalkEnd end;
  std::string key = NullKey();
  std::string record;
  StoreStatus status = store.ReadRecordInto(tableNumber, key, record);
  if (status == StoreStatus::kOk && !visit(key, record)) {
    end.stopped = true;
    return end;
  }
  if (status != StoreStatus::kOk && status != StoreStatus::kNotFound) {
    end.status = status;
    end.failedAtFirstRead = true;
    return end;
  }
  for (;;) {
    std::string previous = key;
    status = store.ReadNextRecordInto(tableNumber, key, record);
    if (status == StoreStatus::kNotFound) return end;
    if (status != StoreStatus::kOk) {
      end.status = status;
      return end;
    }
    if (key <= previous) {
      end.status = StoreStatus::kDamaged;
      return end;
    }
    if (!visit(key, record)) {
      end.stopped = true;
      return end;
    }
  }
}

StoredWalkEnd VisitStoredEntries(EntrySession& session,
                                 const std::function<bool(const EntryFields&)>& visit) {
  const int table = session.config.tableNumber;
  if (session.store.TableDefined(table) != StoreStatus::kOk) return {};
  EntryFields entry = BlankEntry(session.fields);
  return WalkStoredRecords(session.store, table,
                           [&](const std::string& key, const std::string& record) {
                             TakeStoredEntry(session.fields, entry, key, record);
                             entry[kKeyField] = key;
                             return visit(entry);
                           });
}

}  // namespace phonedb
