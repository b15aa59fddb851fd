#include "entry/entries_in_key_order.h"

#include "entry/entry_image.h"

namespace phonedb {

namespace {

// The entry of a stored record.
EntryFields EntryOf(const FieldTable& fields, const std::string& key, const std::string& record) {
  EntryFields entry = BlankEntry(fields);
  entry[kKeyField] = key;
  entry[kOwnKeyField] = key;
  UnpackEntry(entry, fields, record);
  return entry;
}

}  // namespace

StoreStatus VisitEntriesInKeyOrder(RecordStore& store, int table, const FieldTable& fields,
                                   const std::optional<std::string>& after,
                                   const EntryVisit& visit) {
  // ReadNextRecordInto answers keys above the one given, so the null key's own entry is
  // read by key first.
  std::string key = after.value_or(NullKey());
  std::string record;
  if (!after) {
    StoreStatus status = store.ReadRecordInto(table, key, record);
    if (IsSoftwareError(status)) return status;
    if (status == StoreStatus::kOk && !visit(key, EntryOf(fields, key, record))) {
      return StoreStatus::kOk;
    }
  }
  for (;;) {
    StoreStatus status = store.ReadNextRecordInto(table, key, record);
    if (status != StoreStatus::kOk) return IsRefusal(status) ? StoreStatus::kOk : status;
    if (!visit(key, EntryOf(fields, key, record))) return StoreStatus::kOk;
  }
}

}  // namespace phonedb
