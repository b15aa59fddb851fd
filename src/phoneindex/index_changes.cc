#include "phoneindex/index_changes.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace phonedb {

namespace {

constexpr size_t kKeyBytes = IndexFile::kKeyLength;

}  // namespace

IndexChanges::Pair IndexChanges::PairOf(const std::string& number, const std::string& key) {
  Pair pair;
  std::string fitted = IndexKey(key);
  std::copy_n(number.begin(), IndexFile::kNumberLength, pair.begin());
  std::copy_n(fitted.begin(), IndexFile::kKeyLength, pair.begin() + IndexFile::kNumberLength);
  return pair;
}

IndexChanges::Held IndexChanges::HeldOf(const Pair& pair) {
  Held held;
  held.number = static_cast<uint64_t>(
      IndexNumberValue(std::string_view(pair.data(), IndexFile::kNumberLength)));
  std::copy_n(pair.begin() + IndexFile::kNumberLength, IndexFile::kKeyLength, held.key.begin());
  return held;
}

size_t IndexChanges::PairHash::operator()(const Pair& pair) const {
  return std::hash<std::string_view>()(std::string_view(pair.data(), pair.size()));
}

IndexChanges::IndexChanges(const std::vector<IndexRecord>& records) {
  base_.reserve(records.size());
  for (const IndexRecord& record : records) {
    int64_t number = IndexNumberValue(record.number);
    if (number < 0) continue;
    Held held{static_cast<uint64_t>(number), {}};
    std::string key = IndexKey(record.key);
    std::copy_n(key.begin(), IndexFile::kKeyLength, held.key.begin());
    base_.push_back(held);
  }
  Settle();
}

IndexChanges::IndexChanges(std::string_view fileBytes) {
  constexpr size_t kLength = IndexFile::kRecordLength;
  base_.reserve(fileBytes.size() / kLength);
  for (size_t at = 0; at + kLength <= fileBytes.size(); at += kLength) {
    int64_t number = IndexNumberValue(fileBytes.substr(at, IndexFile::kNumberLength));
    if (number < 0) continue;
    Held held{static_cast<uint64_t>(number), {}};
    std::copy_n(fileBytes.data() + at + IndexFile::kNumberLength + 1, IndexFile::kKeyLength,
                held.key.begin());
    base_.push_back(held);
  }
  Settle();
}

void IndexChanges::Settle() {
  auto byNumber = [](const Held& a, const Held& b) { return a.number < b.number; };
  if (!std::is_sorted(base_.begin(), base_.end(), byNumber)) {
    std::stable_sort(base_.begin(), base_.end(), byNumber);
  }
  // A pair read twice (a damaged file) is kept where it first stands in its number's run;
  // the keys of a run are told apart by looking back over a short run, with a set over a long
  // one.
  constexpr size_t kShortRun = 16;
  std::unordered_set<std::string_view> runKeys;
  size_t kept = 0;
  size_t runStart = 0;
  for (size_t i = 0; i < base_.size(); ++i) {
    if (kept == 0 || base_[kept - 1].number != base_[i].number) {
      runStart = kept;
      runKeys.clear();
    }
    auto view = [this](size_t at) { return std::string_view(base_[at].key.data(), kKeyBytes); };
    bool twice = false;
    if (kept - runStart < kShortRun) {
      for (size_t j = runStart; j < kept && !twice; ++j) twice = base_[j].key == base_[i].key;
    } else {
      if (runKeys.empty()) {
        for (size_t j = runStart; j < kept; ++j) runKeys.insert(view(j));
      }
      twice = runKeys.count(view(i)) > 0;
    }
    if (twice) continue;
    base_[kept] = base_[i];
    if (!runKeys.empty()) runKeys.insert(view(kept));
    ++kept;
  }
  base_.resize(kept);
  removed_.assign(base_.size(), false);
}

int64_t IndexChanges::FindInBase(const Held& held) const {
  auto run = std::lower_bound(base_.begin(), base_.end(), held.number,
                              [](const Held& h, uint64_t number) { return h.number < number; });
  for (auto at = run; at != base_.end() && at->number == held.number; ++at) {
    if (at->key != held.key) continue;
    auto place = at - base_.begin();
    return removed_[static_cast<size_t>(place)] ? -1 : place;
  }
  return -1;
}

void IndexChanges::Add(const Pair& pair) {
  if (added_.count(pair) > 0 || FindInBase(HeldOf(pair)) >= 0) return;
  added_.emplace(pair, static_cast<uint32_t>(additions_.size()));
  additions_.push_back(pair);
  present_.push_back(true);
}

void IndexChanges::Remove(const Pair& pair) {
  auto added = added_.find(pair);
  if (added != added_.end()) {
    present_[added->second] = false;
    added_.erase(added);
    return;
  }
  int64_t place = FindInBase(HeldOf(pair));
  if (place >= 0) removed_[static_cast<size_t>(place)] = true;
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

// The records read come first among those of one number: an addition goes after them.
template <typename Take>
void IndexChanges::EachHeld(Take take) const {
  std::vector<Held> added;
  added.reserve(added_.size());
  for (size_t i = 0; i < additions_.size(); ++i) {
    if (present_[i]) added.push_back(HeldOf(additions_[i]));
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const Held& a, const Held& b) { return a.number < b.number; });
  auto next = added.begin();
  for (size_t i = 0; i < base_.size(); ++i) {
    while (next != added.end() && next->number < base_[i].number) take(*next++);
    if (!removed_[i]) take(base_[i]);
  }
  for (; next != added.end(); ++next) take(*next);
}

std::string IndexChanges::FileBytes() const {
  std::string bytes((base_.size() + added_.size()) * IndexFile::kRecordLength, ' ');
  char* out = bytes.data();
  EachHeld([&out](const Held& held) {
    PutIndexRecord(held.number, std::string_view(held.key.data(), kKeyBytes), out);
    out += IndexFile::kRecordLength;
  });
  bytes.resize(static_cast<size_t>(out - bytes.data()));
  return bytes;
}

std::vector<IndexRecord> IndexChanges::Records() const {
  std::vector<IndexRecord> records;
  const std::string bytes = FileBytes();
  records.reserve(bytes.size() / IndexFile::kRecordLength);
  for (size_t at = 0; at < bytes.size(); at += IndexFile::kRecordLength) {
    records.push_back({bytes.substr(at, IndexFile::kNumberLength),
                       bytes.substr(at + IndexFile::kNumberLength + 1, kKeyBytes)});
  }
  return records;
}

}  // namespace phonedb
