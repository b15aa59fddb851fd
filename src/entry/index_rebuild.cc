#include "entry/index_rebuild.h"

#include <cstddef>
#include <utility>

#include "entry/entry_image.h"

namespace phonedb {

namespace {

StoredPhoneAreas AreasOfRecordArea(RecordStore& store, const std::string& key) {
  StoredPhoneAreas entry{key, {}};
  for (size_t i = 0; i < entry.areas.size(); ++i) {
    entry.areas[i] = store.ExtractString(RecordStore::kRecordAreaAddress + kPhoneAreaOffsets[i],
                                         kPhoneAreaLength);
  }
  return entry;
}

}  // namespace

StoreStatus ReadStoredPhoneAreas(RecordStore& store, int tableNumber,
                                 std::vector<StoredPhoneAreas>& entries) {
  entries.clear();
  std::string key = NullKey();
  StoreStatus status = store.ReadRecord(tableNumber, key);
  if (IsSoftwareError(status)) return StoreStatus::kDamaged;
  if (status == StoreStatus::kOk) entries.push_back(AreasOfRecordArea(store, key));
  while ((status = store.ReadNextRecord(tableNumber, key)) == StoreStatus::kOk) {
    // A sound tree gives each key once, in ascending order; anything else would not end.
    if (!entries.empty() && key <= entries.back().key) return StoreStatus::kDamaged;
    entries.push_back(AreasOfRecordArea(store, key));
  }
  return IsSoftwareError(status) ? StoreStatus::kDamaged : StoreStatus::kOk;
}

StoreStatus RebuildIndex(RecordStore& store, PhoneIndex& index, int tableNumber) {
  std::vector<StoredPhoneAreas> entries;
  if (ReadStoredPhoneAreas(store, tableNumber, entries) != StoreStatus::kOk)
    return StoreStatus::kDamaged;
  std::vector<IndexRecord> records;
  for (const StoredPhoneAreas& entry : entries) {
    for (const std::string& area : entry.areas) {
      std::string number = PhoneAreaNumber(area);
      if (!number.empty()) records.push_back({number, entry.key});
    }
  }
  index.ReplaceRecords(std::move(records));
  return StoreStatus::kOk;
}

}  // namespace phonedb
