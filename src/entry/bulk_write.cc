#include "entry/bulk_write.h"

#include "entry/entry_image.h"
#include "entry/packed_replace.h"
#include "store/packed_build.h"
#include "store/record_walk.h"

namespace phonedb {

BulkWrite::BulkWrite(EntrySession& session)
    : session_(session),
      gathered_(kEntryKeyLength, static_cast<size_t>(session.config.recordLength)) {}

BulkWrite::~BulkWrite() {
  if (open_) (void)Finish();
}

void BulkWrite::StartGathering() {
  packed_ = true;
  mostEntries_ = PackedBuild::MostEntries(kEntryKeyLength, session_.config.recordLength);
}

StoreStatus BulkWrite::Begin() {
  RecordStore& store = session_.store;
  bool empty = true;
  StoreStatus walked =
      WalkRecords(store, session_.config.tableNumber, [&empty](std::string_view, std::string_view) {
        empty = false;
        return false;
      });
  if (walked == StoreStatus::kOk && empty && OnlyEntriesTable(session_)) {
    StartGathering();
  } else {
    // The index is written once, at the end: the store may hold every block until then.
    StoreStatus status = store.BeginChange();
    if (status == StoreStatus::kOk) status = store.HoldUntilSettled();
    if (status != StoreStatus::kOk) return status;
  }
  open_ = true;
  index_.emplace(session_.index.ReadFileBytes());
  return StoreStatus::kOk;
}

StoreStatus BulkWrite::GatherInstead() {
  if (!OnlyEntriesTable(session_)) return StoreStatus::kStoreFull;
  StoreStatus walked = WalkRecords(session_.store, session_.config.tableNumber,
                                   [this](std::string_view key, std::string_view record) {
                                     gathered_.Put(key, record);
                                     return true;
                                   });
  if (walked != StoreStatus::kOk ||
      static_cast<int64_t>(gathered_.Size()) >
          PackedBuild::MostEntries(kEntryKeyLength, session_.config.recordLength) ||
      session_.store.UndoChange() != StoreStatus::kOk) {
    gathered_.Clear();
    return walked == StoreStatus::kDamaged ? walked : StoreStatus::kStoreFull;
  }
  // The index changes made so far are those of the entries gathered: they stay.
  StartGathering();
  return StoreStatus::kOk;
}

StoreStatus BulkWrite::Write(const std::string& key, const std::string& record,
                             const std::array<std::string, 4>& numbers, bool& replaced) {
  if (packed_) return WriteGathered(key, record, numbers, replaced);
  RecordStore& store = session_.store;
  const int table = session_.config.tableNumber;
  // The old record's numbers leave the index; read in place, as the import's lookups are.
  StoreStatus read = FindStoredKey(store, table, key, &old_);
  if (read == StoreStatus::kDamaged) return read;
  StoreStatus status = store.WriteRecordFrom(table, key, record);
  if (status == StoreStatus::kStoreFull) {
    StoreStatus gathered = GatherInstead();
    if (gathered != StoreStatus::kOk) return gathered;
    return WriteGathered(key, record, numbers, replaced);
  }
  if (status != StoreStatus::kOk) return status;
  replaced = read == StoreStatus::kOk;
  if (replaced) index_->RemoveEntryNumbers(key, ImagePhoneNumbers(old_));
  index_->AddEntryNumbers(key, numbers);
  written_ = true;
  return StoreStatus::kOk;
}

StoreStatus BulkWrite::WriteGathered(const std::string& key, const std::string& record,
                                     const std::array<std::string, 4>& numbers, bool& replaced) {
  std::string old;
  replaced = gathered_.Find(key, old);
  if (replaced) {
    index_->RemoveEntryNumbers(key, ImagePhoneNumbers(old));
  } else if (static_cast<int64_t>(gathered_.Size()) >= mostEntries_) {
    return StoreStatus::kStoreFull;
  }
  gathered_.Put(key, record);
  index_->AddEntryNumbers(key, numbers);
  return StoreStatus::kOk;
}

StoreStatus BulkWrite::Abandon() {
  if (!open_) return StoreStatus::kOk;
  open_ = false;
  index_.reset();
  gathered_.Clear();
  return packed_ ? StoreStatus::kOk : session_.store.UndoChange();
}

StoreStatus BulkWrite::Finish() {
  if (!open_) return StoreStatus::kOk;
  open_ = false;
  if (packed_) {
    StoreStatus status = ReplacePacked(
        session_, static_cast<int64_t>(gathered_.Size()),
        [this](const EntryAdder& add) {
          gathered_.VisitInKeyOrder(add);
          // Built: the entries are not needed for the index that follows.
          gathered_.Clear();
        },
        [this] {
          std::vector<IndexRecord> records = index_->Records();
          index_.reset();
          return records;
        });
    gathered_.Clear();
    index_.reset();
    return status;
  }
  if (StoreStatus settled = session_.store.SettleChange(); settled != StoreStatus::kOk) {
    return settled;
  }
  if (written_) session_.index.ReplaceWithChanges(*index_);
  index_.reset();
  return session_.store.CommitChange();
}

}  // namespace phonedb
