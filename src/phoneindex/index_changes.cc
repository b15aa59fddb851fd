#include "phoneindex/index_changes.h"

#include <algorithm>
#include <string_view>

namespace phonedb {

namespace {

std::string IndexKey(const std::string& key) {
  std::string fitted = key.substr(0, IndexFile::kKeyLength);
  fitted.resize(IndexFile::kKeyLength, ' ');
  return fitted;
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

IndexChanges::IndexChanges(const std::vector<IndexRecord>& records) {
  pairs_.reserve(records.size());
  for (const IndexRecord& record : records) {
    if (IsIndexNumber(record.number)) Add(PairOf(record.number, record.key));
  }
}

void IndexChanges::Add(const Pair& pair) {
  if (!held_.emplace(pair, static_cast<uint32_t>(pairs_.size())).second) return;
  pairs_.push_back(pair);
  present_.push_back(true);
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
    if (!IsIndexNumber(number)) continue;
    auto held = held_.find(PairOf(number, key));
    if (held == held_.end()) continue;
    present_[held->second] = false;
    held_.erase(held);
  }
}

std::vector<IndexRecord> IndexChanges::Records() const {
  std::vector<IndexRecord> records;
  records.reserve(held_.size());
  for (size_t i = 0; i < pairs_.size(); ++i) {
    if (!present_[i]) continue;
    const char* pair = pairs_[i].data();
    records.push_back({std::string(pair, IndexFile::kNumberLength),
                       std::string(pair + IndexFile::kNumberLength, IndexFile::kKeyLength)});
  }
  return records;
}

}  // namespace phonedb
