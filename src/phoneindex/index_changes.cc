#include "phoneindex/index_changes.h"

#include <algorithm>
#include <string_view>

namespace phonedb {

namespace {

bool ByNumber(const IndexRecord& a, const IndexRecord& b) {
  return a.number < b.number;
}

}  // namespace

IndexChanges::Pair IndexChanges::PairOf(const std::string& number, const std::string& key) {
  Pair pair;
  std::string fitted = IndexKey(key);
  std::copy_n(number.begin(), IndexFile::kNumberLength, pair.begin());
  std::copy_n(fitted.begin(), IndexFile::kKeyLength, pair.begin() + IndexFile::kNumberLength);
  return pair;
}

size_t IndexChanges::PairHash::operator()(const Pair& pair) const {
  return std::hash<std::string_view>()(std::string_view(pair.data(), pair.size()));
}

IndexChanges::IndexChanges(std::vector<IndexRecord> records) : base_(std::move(records)) {
  for (IndexRecord& record : base_) FitIndexKey(record.key);
  if (!std::is_sorted(base_.begin(), base_.end(), ByNumber)) {
    std::stable_sort(base_.begin(), base_.end(), ByNumber);
  }
}

bool IndexChanges::InBase(const Pair& pair) const {
  const std::string number(pair.data(), IndexFile::kNumberLength);
  const std::string_view key(pair.data() + IndexFile::kNumberLength, IndexFile::kKeyLength);
  auto run = std::equal_range(base_.begin(), base_.end(), IndexRecord{number, ""}, ByNumber);
  bool held = std::any_of(run.first, run.second,
                          [&key](const IndexRecord& record) { return record.key == key; });
  return held && removedFromBase_.count(pair) == 0;
}

void IndexChanges::Add(const Pair& pair) {
  if (added_.count(pair) > 0 || InBase(pair)) return;
  added_.emplace(pair, static_cast<uint32_t>(additions_.size()));
  additions_.push_back(pair);
  present_.push_back(true);
}

void IndexChanges::Remove(const Pair& pair) {
  auto added = added_.find(pair);
  if (added != added_.end()) {
    present_[added->second] = false;
    added_.erase(added);
  } else if (InBase(pair)) {
    removedFromBase_.insert(pair);
  }
}

void IndexChanges::AddEntryNumbers(const std::string& key,
                                   const std::array<std::string, 4>& numbers) {
  for (const std::string& number : numbers) {
    if (IsIndexNumber(number)) Add(PairOf(number, key));
  }
}

void IndexChanges::RemoveEntryNumbers(const std::string& key,
                                      const std::array<std::string, 4>& numbers) {
  for (const std::string& number : numbers) {
    if (IsIndexNumber(number)) Remove(PairOf(number, key));
  }
}

std::vector<IndexRecord> IndexChanges::Records() const {
  std::vector<IndexRecord> added;
  added.reserve(added_.size());
  for (size_t i = 0; i < additions_.size(); ++i) {
    if (!present_[i]) continue;
    const char* pair = additions_[i].data();
    added.push_back({std::string(pair, IndexFile::kNumberLength),
                     std::string(pair + IndexFile::kNumberLength, IndexFile::kKeyLength)});
  }
  std::stable_sort(added.begin(), added.end(), ByNumber);
  // The records read come first among those of one number: an addition goes after them.
  std::vector<IndexRecord> records;
  records.reserve(base_.size() + added.size());
  auto next = added.begin();
  for (const IndexRecord& record : base_) {
    while (next != added.end() && next->number < record.number) records.push_back(*next++);
    if (!removedFromBase_.empty() &&
        removedFromBase_.count(PairOf(record.number, record.key)) > 0) {
      continue;
    }
    records.push_back(record);
  }
  records.insert(records.end(), next, added.end());
  return records;
}

}  // namespace phonedb
