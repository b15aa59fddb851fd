#include "entry/bulk_write.h"

#include "entry/entry_image.h"
#include "entry/packed_replace.h"
#include "store/packed_build.h"
#include "store/record_walk.h"

namespace phonedb {

BulkWrite::BulkWrite(EntrySession& session) : session_(session) {}

BulkWrite::~BulkWrite() {
  if (open_) (void)Finish();
}

StoreStatus BulkWrite::Begin() {
  RecordStore& store = session_.store;
  bool empty = true;
  StoreStatus walked =
      WalkRecords(store, session_.config.tableNumber, [&empty](std::string_view, std::string_view) {
        empty = false;
        return false;
      });
  packed_ = walked == StoreStatus::kOk && empty && OnlyEntriesTable(session_);
  if (packed_) {
    mostEntries_ = PackedBuild::MostEntries(kEntryKeyLength, session_.config.recordLength);
    open_ = true;
    index_.emplace(session_.index.ReadFileBytes());
    return StoreStatus::kOk;
  }
  StoreStatus status = store.BeginChange();
  if (status != StoreStatus::kOk) return status;
  open_ = true;
  index_.emplace(session_.index.ReadFileBytes());
  return StoreStatus::kOk;
}

StoreStatus BulkWrite::Write(const std::string& key, const std::string& record,
                             const std::array<std::string, 4>& numbers) {
  if (packed_) return WriteGathered(key, record, numbers);
  RecordStore& store = session_.store;
  const int table = session_.config.tableNumber;
  std::string old;
  const bool existed = store.ReadRecordInto(table, key, old) == StoreStatus::kOk;
  StoreStatus status = store.WriteRecordFrom(table, key, record);
  if (status != StoreStatus::kOk) return status;
  if (existed) index_->RemoveEntryNumbers(key, ImagePhoneNumbers(old));
  index_->AddEntryNumbers(key, numbers);
  written_ = true;
  return StoreStatus::kOk;
}

StoreStatus BulkWrite::WriteGathered(const std::string& key, const std::string& record,
                                     const std::array<std::string, 4>& numbers) {
  auto old = gathered_.find(key);
  if (old == gathered_.end()) {
    if (static_cast<int64_t>(gathered_.size()) >= mostEntries_) {
      return StoreStatus::kStoreFull;
    }
    gathered_.emplace(key, record);
  } else {
    index_->RemoveEntryNumbers(key, ImagePhoneNumbers(old->second));
    old->second = record;
  }
  index_->AddEntryNumbers(key, numbers);
  return StoreStatus::kOk;
}

StoreStatus BulkWrite::Finish() {
  if (!open_) return StoreStatus::kOk;
  open_ = false;
  if (packed_) {
    std::vector<IndexRecord> records = index_->Records();
    index_.reset();
    StoreStatus status = ReplacePacked(
        session_, static_cast<int64_t>(gathered_.size()),
        [this](const EntryAdder& add) {
          for (const auto& [key, record] : gathered_) add(key, record);
          // Built: the entries are not needed for the index that follows.
          gathered_.clear();
        },
        &records);
    gathered_.clear();
    return status;
  }
  if (written_) session_.index.ReplaceWithChanges(*index_);
  index_.reset();
  return session_.store.CommitChange();
}

}  // namespace phonedb
