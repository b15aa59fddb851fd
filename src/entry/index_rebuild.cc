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

namespace {

// The index records of one stored entry: its numbers in the order phone line 1, 2, 3, fax.
void AddRecordsOf(std::string_view key, std::string_view record,
                  std::vector<IndexRecord>& records) {
  for (int offset : kPhoneAreaOffsets) {
    std::string number =
        PhoneAreaNumber(record.substr(static_cast<size_t>(offset), kPhoneAreaLength));
    if (!number.empty()) records.push_back({std::move(number), std::string(key)});
  }
}

}  // namespace

// The part of a record the index is made from: the four telephone areas, side by side.
constexpr RecordPart kTelephoneAreas = {
    kPhoneAreaOffsets[0], kPhoneAreaOffsets[3] + kPhoneAreaLength - kPhoneAreaOffsets[0]};
static_assert(kPhoneAreaOffsets[3] - kPhoneAreaOffsets[0] == 3 * kPhoneAreaLength);

StoreStatus BuildIndexRecords(RecordStore& store, int tableNumber, IndexBuild& build) {
  // Room for about two entries of two numbers a block; more grows the build.
  const auto blocks = static_cast<size_t>(store.BlockCount());
  build.Reserve(blocks * 2, blocks * 4);
  StoreStatus status = WalkRecords(
      store, tableNumber,
      [&build](std::string_view key, std::string_view record) {
        std::array<int64_t, 4> numbers;
        for (size_t i = 0; i < numbers.size(); ++i) {
          numbers[i] = PhoneAreaValue(
              record.substr(static_cast<size_t>(kPhoneAreaOffsets[i]), kPhoneAreaLength));
        }
        build.AddEntry(key, numbers);
        return true;
      },
      kTelephoneAreas);
  return status == StoreStatus::kOk ? StoreStatus::kOk : StoreStatus::kDamaged;
}

StoreStatus MendIndexForKeys(RecordStore& store, PhoneIndex& index, int tableNumber,
                             const std::vector<std::string>& keys) {
  std::vector<IndexRecord> records;
  std::string record;
  // The descent to the first entry reads the root and the first node of each level: a tree
  // damaged there is found even when no key is to be mended.
  std::string first = NullKey();
  if (IsSoftwareError(store.ReadNextRecordInto(tableNumber, first, record))) {
    return StoreStatus::kDamaged;
  }
  for (const std::string& key : keys) {
    StoreStatus status = store.ReadRecordInto(tableNumber, key, record);
    if (status == StoreStatus::kOk) {
      AddRecordsOf(key, record, records);
    } else if (status != StoreStatus::kNotFound) {
      return StoreStatus::kDamaged;
    }
  }
  index.ReplaceKeyRecords(keys, std::move(records));
  return StoreStatus::kOk;
}

StoreStatus RebuildIndex(RecordStore& store, PhoneIndex& index, int tableNumber) {
  IndexBuild build;
  if (BuildIndexRecords(store, tableNumber, build) != StoreStatus::kOk) {
    return StoreStatus::kDamaged;
  }
  index.ReplaceWithBuild(build);
  return StoreStatus::kOk;
}

}  // namespace phonedb
