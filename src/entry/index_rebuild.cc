#include "entry/index_rebuild.h"

#include <cstddef>
#include <utility>

#include "entry/entry_image.h"
#include "entry/stored_entries.h"

namespace phonedb {

namespace {

StoredPhoneAreas AreasOfRecord(const std::string& key, const std::string& record) {
  StoredPhoneAreas entry{key, {}};
  for (size_t i = 0; i < entry.areas.size(); ++i) {
    entry.areas[i] = record.substr(static_cast<size_t>(kPhoneAreaOffsets[i]), kPhoneAreaLength);
  }
  return entry;
}

}  // namespace

StoreStatus ReadStoredPhoneAreas(RecordStore& store, int tableNumber,
                                 std::vector<StoredPhoneAreas>& entries) {
  entries.clear();
  StoredWalkEnd end =
      WalkStoredRecords(store, tableNumber, [&](const std::string& key, const std::string& record) {
        entries.push_back(AreasOfRecord(key, record));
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
