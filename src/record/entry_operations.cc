#include "record/entry_operations.h"

#include "form/entry_form.h"
#include "record/entry_image.h"

namespace phonedb {

namespace {

std::string StoredImage(Program& program) {
  return program.store.ExtractString(RecordStore::recordAreaAddress, kEntryImageLength);
}

}  // namespace

void ShowKey(Program& program) {
  ShowField(program, kKeyField);
  ReturnToEditorCursor(program);
}

StoreStatus ReadEntry(Program& program, int readMode) {
  if (program.menuKey != "2") {
    program.entry[kKeyField] = EntryKey(program.entry[kKeyField]);
    ShowKey(program);
  }
  program.searchKey = program.entry[kKeyField];
  return FetchEntry(program, readMode);
}

StoreStatus FetchEntry(Program& program, int readMode) {
  int table = program.config.tableNumber;
  StoreStatus status = readMode == kReadByKey
                           ? program.store.ReadRecord(table, program.searchKey)
                           : program.store.ReadNextRecord(table, program.searchKey);
  if (status != 0) return status;
  if (readMode == kReadNextKey) program.entry[kKeyField] = program.searchKey;
  program.entry[kOwnKeyField] = program.searchKey;
  UnpackEntry(program.entry, program.fields, StoredImage(program));
  return 0;
}

StoreStatus LookUpEntry(Program& program) {
  program.searchKey = EntryKey(program.entry[kKeyField]);
  ShowKey(program);
  return program.store.ReadRecord(program.config.tableNumber, program.searchKey);
}

StoreStatus PurgeEntry(Program& program) {
  const std::string key = EntryKey(program.entry[kKeyField]);
  program.index.RemoveEntryNumbers(key, ImagePhoneNumbers(StoredImage(program)));
  program.searchKey = key;
  ShowKey(program);
  StoreStatus status = program.store.PurgeRecord(program.config.tableNumber, program.searchKey);
  program.entry[kOwnKeyField] = program.entry[kKeyField];
  return status;
}

}  // namespace phonedb
