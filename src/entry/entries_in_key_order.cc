#include "entry/entries_in_key_order.h"

#include "entry/entry_image.h"

namespace phonedb {

namespace {

// The entry whose record the store has just read into its record area.
EntryFields ReadEntryOf(RecordStore& store, const FieldTable& fields, const std::string& key) {
  EntryFields entry = BlankEntry(fields);
  entry[kKeyField] = key;
  entry[kOwnKeyField] = key;
  UnpackEntry(entry, fields,
              store.ExtractString(RecordStore::recordAreaAddress, kEntryImageLength));
  return entry;
}

}  // namespace

StoreStatus VisitEntriesInKeyOrder(RecordStore& store, int table, const FieldTable& fields,
                                   const std::optional<std::string>& after,
                                   const EntryVisit& visit) {
  // ReadNextRecord answers keys above the one given, so the null key's own entry is read
  // by key first.
  std::string key = after.value_or(NullKey());
  if (!after) {
    StoreStatus status = store.ReadRecord(table, key);
    if (status < 0) return status;
    if (status == 0 && !visit(key, ReadEntryOf(store, fields, key))) return 0;
  }
  for (;;) {
    StoreStatus status = store.ReadNextRecord(table, key);
    if (status != 0) return status > 0 ? 0 : status;
    if (!visit(key, ReadEntryOf(store, fields, key))) return 0;
  }
}

}  // namespace phonedb
