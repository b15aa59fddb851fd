#include "entry/index_rebuild.h"

#include <cstddef>
#include <utility>

#include "entry/entry_image.h"
#include "store/record_walk.h"

namespace phonedb {

StoreStatus ReadStoredPhoneAreas(RecordStore& store, int tableNumber,
                                 std::vector<StoredPhoneAreas>& entries) {
  entries.clear();
  StoreStatus status =
      WalkRecords(store, tableNumber, [&entries](std::string_view key, std::string_view record) {
        StoredPhoneAreas entry{std::string(key), {}};
        for (size_t i = 0; i < entry.areas.size(); ++i) {
          entry.areas[i] = std::string(
              record.substr(static_cast<size_t>(kPhoneAreaOffsets[i]), kPhoneAreaLength));
        }
        entries.push_back(std::move(entry));
        return true;
      });
  return status == StoreStatus::kOk ? StoreStatus::kOk : StoreStatus::kDamaged;
}

StoreStatus ReadIndexRecords(RecordStore& store, int tableNumber,
                             std::vector<IndexRecord>& records) {
  records.clear();
  StoreStatus status =
      WalkRecords(store, tableNumber, [&records](std::string_view key, std::string_view record) {
        for (int offset : kPhoneAreaOffsets) {
          std::string number =
              PhoneAreaNumber(record.substr(static_cast<size_t>(offset), kPhoneAreaLength));
          if (!number.empty()) records.push_back({std::move(number), std::string(key)});
        }
        return true;
      });
  return status == StoreStatus::kOk ? StoreStatus::kOk : StoreStatus::kDamaged;
}

StoreStatus RebuildIndex(RecordStore& store, PhoneIndex& index, int tableNumber) {
  std::vector<IndexRecord> records;
  if (ReadIndexRecords(store, tableNumber, records) != StoreStatus::kOk) {
    return StoreStatus::kDamaged;
  }
  index.ReplaceRecords(std::move(records));
  return StoreStatus::kOk;
}

}  // namespace phonedb
