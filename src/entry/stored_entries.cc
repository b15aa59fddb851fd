#include "entry/stored_entries.h"

#include "entry/entry_image.h"
#include "entry/entry_operations.h"
#include "store/record_walk.h"

namespace phonedb {

StoredWalkEnd WalkStoredRecords(RecordStore& store, int tableNumber, const StoredRecordVisit& visit,
                                const std::optional<std::string>& after) {
  StoredWalkEnd end;
  std::string key = after.value_or(NullKey());
  std::string record;
  if (!after) {
    // The read of the next key passes over the null key's own entry: it is read by key.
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
  }
  for (;;) {
    std::string previous = key;
    StoreStatus status = store.ReadNextRecordInto(tableNumber, key, record);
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
                                 const std::function<bool(const EntryFields&)>& visit,
                                 const std::optional<std::string>& after) {
  const int table = session.config.tableNumber;
  if (session.store.TableDefined(table) != StoreStatus::kOk) return {};
  EntryFields entry = BlankEntry(session.fields);
  if (after) {
    // A walk that starts after a key (F8's next match) descends to it.
    return WalkStoredRecords(
        session.store, table,
        [&](const std::string& key, const std::string& record) {
          TakeStoredEntry(session.fields, entry, key, record);
          entry[kKeyField] = key;
          return visit(entry);
        },
        after);
  }
  // Otherwise one read of each block of the table (WalkRecords), each entry decoded from the
  // bytes of its block.
  StoredWalkEnd end;
  bool visited = false;
  end.status =
      WalkRecords(session.store, table, [&](std::string_view key, std::string_view record) {
        visited = true;
        entry[kKeyField].assign(key);
        entry[kOwnKeyField].assign(key);
        UnpackEntry(entry, session.fields, record.substr(0, kEntryImageLength));
        end.stopped = !visit(entry);
        return !end.stopped;
      });
  end.failedAtFirstRead = end.status != StoreStatus::kOk && !visited;
  return end;
}

}  // namespace phonedb
