#include "entry/bulk_write.h"

#include "entry/entry_image.h"

namespace phonedb {

BulkWrite::BulkWrite(Program& program) : program_(program) {}

BulkWrite::~BulkWrite() {
  if (open_) Finish();
}

StoreStatus BulkWrite::Begin() {
  StoreStatus status = program_.store.BeginChange();
  if (status != 0) return status;
  open_ = true;
  index_.emplace(program_.index.ReadAllRecords());
  return 0;
}

StoreStatus BulkWrite::Write(const std::string& key, const std::string& record,
                             const std::array<std::string, 4>& numbers) {
  RecordStore& store = program_.store;
  const int table = program_.config.tableNumber;
  const bool existed = store.ReadRecord(table, key) == 0;
  std::array<std::string, 4> oldNumbers;
  if (existed) {
    oldNumbers =
        ImagePhoneNumbers(store.ExtractString(RecordStore::recordAreaAddress, kEntryImageLength));
  }
  store.InsertString(record, RecordStore::recordAreaAddress);
  StoreStatus status = store.WriteRecord(table, key);
  if (status != 0) return status;
  if (existed) index_->RemoveEntryNumbers(key, oldNumbers);
  index_->AddEntryNumbers(key, numbers);
  return 0;
}

StoreStatus BulkWrite::Finish() {
  if (!open_) return 0;
  open_ = false;
  program_.index.ReplaceRecords(index_->Records());
  index_.reset();
  return program_.store.CommitChange();
}

}  // namespace phonedb
