#include "entry/entry_operations.h"

#include "entry/entry_image.h"
#include "form/entry_form.h"

namespace phonedb {

namespace {

std::string StoredImage(Program& program) {
  return program.store.ExtractString(RecordStore::kRecordAreaAddress, kEntryImageLength);
}

}  // namespace

void ShowKey(Program& program) {
  ShowField(program, kKeyField);
  ReturnToEditorCursor(program);
}

StoreStatus ReadEntry(Program& program, int readMode) {
  program.entry[kKeyField] = EntryKey(program.entry[kKeyField]);
  ShowKey(program);
  return FetchEntry(program, readMode, program.entry[kKeyField]);
}

StoreStatus FetchEntry(Program& program, int readMode, std::string searchKey) {
  int table = program.config.tableNumber;
  StoreStatus status = readMode == kReadByKey ? program.store.ReadRecord(table, searchKey)
                                              : program.store.ReadNextRecord(table, searchKey);
  if (status != StoreStatus::kOk) return status;
  if (readMode == kReadNextKey) program.entry[kKeyField] = searchKey;
  program.entry[kOwnKeyField] = searchKey;
  UnpackEntry(program.entry, program.fields, StoredImage(program));
  return StoreStatus::kOk;
}

StoreStatus LookUpEntry(Program& program) {
  const std::string key = EntryKey(program.entry[kKeyField]);
  ShowKey(program);
  return program.store.ReadRecord(program.config.tableNumber, key);
}

// The purge and its index change are one change of the store, open before the index is
// touched (see WriteEntry). A status other than 0 from the store comes before it changed
// anything, and the index is left alone then.
StoreStatus PurgeEntry(Program& program) {
  const std::string key = EntryKey(program.entry[kKeyField]);
  const std::array<std::string, 4> numbers = ImagePhoneNumbers(StoredImage(program));
  ShowKey(program);
  RecordStore& store = program.store;
  StoreStatus status = store.BeginChange();
  if (status == StoreStatus::kOk) {
    status = store.PurgeRecord(program.config.tableNumber, key);
    if (status == StoreStatus::kOk) program.index.RemoveEntryNumbers(key, numbers);
    StoreStatus committed = store.CommitChange();
    if (status == StoreStatus::kOk) status = committed;
  }
  program.entry[kOwnKeyField] = program.entry[kKeyField];
  return status;
}

}  // namespace phonedb
