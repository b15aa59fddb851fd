#include "entry/write_entry.h"

#include "entry/entry_date.h"
#include "entry/entry_image.h"
#include "entry/entry_operations.h"

namespace phonedb {

namespace {

// Stores `record` under the prepared key and brings the index in step, in one change of the
// store: the change is open before the index is touched, so a stop anywhere in between leaves
// the journal hot, and the next opening undoes the store's part and rebuilds the index from
// the store. A status other than kOk from the store comes before it changed anything; the index
// is then left alone and the change ends empty.
StoreStatus StoreInChange(EntrySession& session, const PreparedWrite& prepared,
                          const std::string& record) {
  RecordStore& store = session.store;
  StoreStatus status = store.BeginChange();
  if (status != StoreStatus::kOk) return status;
  session.index.ReserveRoom(prepared.existed);
  status = store.WriteRecordFrom(session.config.tableNumber, prepared.key, record);
  if (status == StoreStatus::kOk) {
    if (prepared.existed) {
      session.index.RemoveEntryNumbers(prepared.key, ImagePhoneNumbers(prepared.oldImage));
    }
    session.index.AddEntryNumbers(prepared.key, prepared.packed.numbers);
  }
  // The change was begun above, so ending it cannot fail; a failure would still be told.
  StoreStatus committed = store.CommitChange();
  return status == StoreStatus::kOk ? committed : status;
}

}  // namespace

PreparedWrite PrepareWrite(EntrySession& session, EntryFields& entry) {
  PreparedWrite prepared;
  entry[kKeyField] = EntryKey(entry[kKeyField]);
  prepared.key = entry[kKeyField];
  prepared.existed = LookUpEntry(session, entry) == EntryStatus::kDone;
  if (prepared.existed) {
    prepared.oldImage =
        session.store.ExtractString(RecordStore::kRecordAreaAddress, kEntryImageLength);
  }
  session.index.lastLookupNumber.clear();

  CheckResult<EntryCheck> packed = PackEntry(entry, session.fields, prepared.packed);
  if (prepared.packed.warning) prepared.messages.push_back(*prepared.packed.warning);
  if (!packed.Passed()) {
    prepared.messages.push_back(packed.Reason());
    prepared.refused = true;
  }
  return prepared;
}

StoreStatus StorePreparedWrite(EntrySession& session, EntryFields& entry,
                               const PreparedWrite& prepared) {
  std::string record = prepared.packed.image + StampEntryDate(entry, session.fields, session.clock);
  // The record's bytes after the image are only ever zero.
  record.resize(static_cast<size_t>(session.config.recordLength), '\0');
  return StoreInChange(session, prepared, record);
}

EntryOutcome WriteEntry(EntrySession& session, EntryFields& entry) {
  PreparedWrite prepared = PrepareWrite(session, entry);
  EntryOutcome outcome{EntryStatus::kNotDone, prepared.messages};
  if (prepared.refused) return outcome;
  outcome.storeAnswer = StorePreparedWrite(session, entry, prepared);
  outcome.status = EntryStatusOf(outcome.storeAnswer);
  return outcome;
}

}  // namespace phonedb
