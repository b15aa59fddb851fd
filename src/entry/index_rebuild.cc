#include "entry/index_rebuild.h"

#include <cstddef>
#include <utility>

#include "entry/entry_image.h"
#include "entry/stored_entries.h"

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
  StoredWalkEnd end = WalkStoredKeys(store, tableNumber, [&](const std::string& key) {
    entries.push_back(AreasOfRecordArea(store, key));
    return true;
  });
  return end.status == StoreStatus::kOk ? StoreStatus::kOk : StoreStatus::kDamaged;
}

StoreStatus RebuildIndex(RecordStore& store, PhoneIndex& index, int tableNumber) {
  std::vector<StoredPhoneAreas> entries;
  if (ReadStoredPhoneAreas(store, tableNumber, entries) != StoreStatus::kOk) {
    return StoreStatus::kDamaged;
  }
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
