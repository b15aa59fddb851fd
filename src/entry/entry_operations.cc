#include "entry/entry_operations.h"

#include "entry/entry_image.h"

namespace phonedb {

namespace {

std::string StoredImage(EntrySession& session) {
  return session.store.ExtractString(RecordStore::kRecordAreaAddress, kEntryImageLength);
}

}  // namespace

EntryStatus ReadEntry(EntrySession& session, EntryFields& entry, ReadMode mode) {
  entry[kKeyField] = EntryKey(entry[kKeyField]);
  return EntryStatusOf(FetchEntry(session, entry, mode, entry[kKeyField]));
}

StoreStatus FetchEntry(EntrySession& session, EntryFields& entry, ReadMode mode,
                       std::string searchKey) {
  int table = session.config.tableNumber;
  std::string record;
  StoreStatus status = mode == ReadMode::kByKey
                           ? session.store.ReadRecordInto(table, searchKey, record)
                           : session.store.ReadNextRecordInto(table, searchKey, record);
  if (status != StoreStatus::kOk) return status;
  if (mode == ReadMode::kNextKey) entry[kKeyField] = searchKey;
  TakeStoredEntry(session.fields, entry, searchKey, record);
  return StoreStatus::kOk;
}

void TakeStoredEntry(const FieldTable& fields, EntryFields& entry, const std::string& key,
                     std::string_view record) {
  entry[kOwnKeyField] = key;
  UnpackEntry(entry, fields, record);
}

EntryStatus LookUpEntry(EntrySession& session, const EntryFields& entry) {
  return EntryStatusOf(
      session.store.ReadRecord(session.config.tableNumber, EntryKey(entry[kKeyField])));
}

// The purge and its index change are one change of the store, open before the index is
// touched (see WriteEntry). A status other than kOk from the store comes before it changed
// anything, and the index is left alone then.
EntryStatus PurgeEntry(EntrySession& session, EntryFields& entry) {
  const std::string key = EntryKey(entry[kKeyField]);
  const std::array<std::string, 4> numbers = ImagePhoneNumbers(StoredImage(session));
  RecordStore& store = session.store;
  StoreStatus status = store.BeginChange();
  if (status == StoreStatus::kOk) {
    session.index.ReserveRoom(true);
    status = store.PurgeRecord(session.config.tableNumber, key);
    if (status == StoreStatus::kOk) session.index.RemoveEntryNumbers(key, numbers);
    StoreStatus committed = store.CommitChange();
    if (status == StoreStatus::kOk) status = committed;
  }
  entry[kOwnKeyField] = entry[kKeyField];
  return EntryStatusOf(status);
}

}  // namespace phonedb
