#include "record/write_entry.h"

#include "form/entry_form.h"
#include "record/entry_date.h"
#include "record/entry_image.h"
#include "record/entry_operations.h"
#include "record/pack_entry.h"

namespace phonedb {

namespace {

// A check's message on the status line, then the bell; the form is redrawn where the check
// says so, and the cursor goes back to the editor cursor.
void ShowCheck(Program& program, const EntryCheck& check) {
  ReportStatus(program, check.text);
  program.console.Bell();
  if (check.redraw) ShowAllFields(program);
}

}  // namespace

StoreStatus WriteEntry(Program& program) {
  EntryFields& entry = program.entry;
  entry[kKeyField] = EntryKey(entry[kKeyField]);
  ShowKey(program);
  const std::string key = entry[kKeyField];
  const bool existed = LookUpEntry(program) == 0;
  const std::string oldImage =
      existed ? program.store.ExtractString(RecordStore::recordAreaAddress, kEntryImageLength)
              : std::string();
  program.index.lastLookupNumber.clear();

  PackedEntry packed;
  std::optional<EntryCheck> refusal = PackEntry(entry, program.fields, packed);
  if (packed.warning) ShowCheck(program, *packed.warning);
  if (refusal) {
    ShowCheck(program, *refusal);
    return 1;
  }

  if (existed) program.index.RemoveEntryNumbers(key, ImagePhoneNumbers(oldImage));
  program.index.AddEntryNumbers(key, packed.numbers);
  std::string record = packed.image + StampEntryDate(entry, program.fields, program.clock);
  // The record's bytes after the image are only ever zero.
  record.resize(static_cast<size_t>(program.config.recordLength), '\0');
  program.store.InsertString(record, RecordStore::recordAreaAddress);
  StoreStatus status = program.store.WriteRecord(program.config.tableNumber, key);
  if (status != 0) {
    // Nothing was stored: give the index back the numbers it held, so it names only what
    // the store holds.
    program.index.RemoveEntryNumbers(key, packed.numbers);
    if (existed) program.index.AddEntryNumbers(key, ImagePhoneNumbers(oldImage));
  }
  ShowAllFields(program);
  return status;
}

}  // namespace phonedb
