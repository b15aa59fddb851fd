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
  program.entry[kKeyField] = EntryKey(program.entry[kKeyField]);
  ShowKey(program);
  return FetchEntry(program, readMode, program.entry[kKeyField]);
}

StoreStatus FetchEntry(Program& program, int readMode, std::string searchKey) {
  int table = program.config.tableNumber;
  StoreStatus status = readMode == kReadByKey ? program.store.ReadRecord(table, searchKey)
                                              : program.store.ReadNextRecord(table, searchKey);
  if (status != 0) return status;
  if (readMode == kReadNextKey) program.entry[kKeyField] = searchKey;
  program.entry[kOwnKeyField] = searchKey;
  UnpackEntry(program.entry, program.fields, StoredImage(program));
  return 0;
}

StoreStatus LookUpEntry(Program& program) {
  const std::string key = EntryKey(program.entry[kKeyField]);
  ShowKey(program);
  return program.store.ReadRecord(program.config.tableNumber, key);
}

StoreStatus PurgeEntry(Program& program) {
  const std::string key = EntryKey(program.entry[kKeyField]);
  program.index.RemoveEntryNumbers(key, ImagePhoneNumbers(StoredImage(program)));
  ShowKey(program);
  StoreStatus status = program.store.PurgeRecord(program.config.tableNumber, key);
  program.entry[kOwnKeyField] = program.entry[kKeyField];
  return status;
}

}  // namespace phonedb
