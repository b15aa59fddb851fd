#include "entry/write_entry.h"

#include "entry/entry_date.h"
#include "entry/entry_image.h"
#include "entry/entry_operations.h"
#include "entry/pack_entry.h"
#include "form/entry_form.h"

namespace phonedb {

namespace {

// A check's message on the status line, then the bell; the form is redrawn where the check
// says so, and the cursor goes back to the editor cursor.
void ShowCheck(Program& program, const EntryCheck& check) {
  ReportStatus(program, check.text);
  program.console.Bell();
  if (check.redraw) ShowAllFields(program);
}

// Stores `record` under `key` and brings the index in step, in one change of the store: the
// change is open before the index is touched, so a stop anywhere in between leaves the journal
// hot, and the next opening undoes the store's part and rebuilds the index from the store. A
// status other than 0 from the store comes before it changed anything; the index is then left
// alone and the change ends empty.
StoreStatus StoreInChange(Program& program, const std::string& key, const std::string& record,
                          bool existed, const std::string& oldImage,
                          const std::array<std::string, 4>& numbers) {
  RecordStore& store = program.store;
  StoreStatus status = store.BeginChange();
  if (status != StoreStatus::kOk) return status;
  status = store.WriteRecordFrom(program.config.tableNumber, key, record);
  if (status == StoreStatus::kOk) {
    if (existed) program.index.RemoveEntryNumbers(key, ImagePhoneNumbers(oldImage));
    program.index.AddEntryNumbers(key, numbers);
  }
  // The change was begun above, so ending it cannot fail; a failure would still be told.
  StoreStatus committed = store.CommitChange();
  return status == StoreStatus::kOk ? committed : status;
}

}  // namespace

StoreStatus WriteEntry(Program& program) {
  EntryFields& entry = program.entry;
  entry[kKeyField] = EntryKey(entry[kKeyField]);
  ShowKey(program);
  const std::string key = entry[kKeyField];
  const bool existed = LookUpEntry(program) == StoreStatus::kOk;
  const std::string oldImage =
      existed ? program.store.ExtractString(RecordStore::kRecordAreaAddress, kEntryImageLength)
              : std::string();
  program.index.lastLookupNumber.clear();

  PackedEntry packed;
  std::optional<EntryCheck> refusal = PackEntry(entry, program.fields, packed);
  if (packed.warning) ShowCheck(program, *packed.warning);
  if (refusal) {
    ShowCheck(program, *refusal);
    return StoreStatus::kNotFound;
  }

  std::string record = packed.image + StampEntryDate(entry, program.fields, program.clock);
  // The record's bytes after the image are only ever zero.
  record.resize(static_cast<size_t>(program.config.recordLength), '\0');
  StoreStatus status = StoreInChange(program, key, record, existed, oldImage, packed.numbers);
  ShowAllFields(program);
  return status;
}

}  // namespace phonedb
