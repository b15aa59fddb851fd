#include "entry/stored_entries.h"

#include "entry/entry_image.h"
#include "entry/entry_operations.h"

namespace phonedb {

StoredWalkEnd WalkStoredKeys(RecordStore& store, int tableNumber,
                             const std::function<bool(const std::string&)>& visit) {
  StoredWalkEnd end;
  std::string key = NullKey();
  StoreStatus status = store.ReadRecord(tableNumber, key);
  if (status == StoreStatus::kOk && !visit(key)) {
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
    status = store.ReadNextRecord(tableNumber, key);
    if (status == StoreStatus::kNotFound) return end;
    if (status != StoreStatus::kOk) {
      end.status = status;
      return end;
    }
    if (key <= previous) {
      end.status = StoreStatus::kDamaged;
      return end;
    }
    if (!visit(key)) {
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
  return WalkStoredKeys(session.store, table, [&](const std::string& key) {
    TakeStoredEntry(session, entry, key);
    entry[kKeyField] = key;
    return visit(entry);
  });
}

}  // namespace phonedb
