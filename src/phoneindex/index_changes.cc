#include "phoneindex/index_changes.h"

namespace phonedb {

namespace {

std::string IndexKey(const std::string& key) {
  std::string fitted = key.substr(0, IndexFile::kKeyLength);
  fitted.resize(IndexFile::kKeyLength, ' ');
  return fitted;
}

}  // namespace

IndexChanges::Pair IndexChanges::PairOf(const std::string& number, const std::string& key) {
  return number + IndexKey(key);
}

IndexChanges::IndexChanges(const std::vector<IndexRecord>& records) {
  pairs_.reserve(records.size());
  for (const IndexRecord& record : records) {
    if (IsIndexNumber(record.number)) Add(PairOf(record.number, record.key));
  }
}

void IndexChanges::Add(Pair pair) {
  if (held_.count(pair) > 0) return;
  held_.emplace(pair, pairs_.size());
  pairs_.push_back(std::move(pair));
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
    records.push_back({pairs_[i].substr(0, IndexFile::kNumberLength),
                       pairs_[i].substr(IndexFile::kNumberLength)});
  }
  return records;
}

}  // namespace phonedb
