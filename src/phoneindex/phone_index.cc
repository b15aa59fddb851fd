#include "phoneindex/phone_index.h"

#include <algorithm>
#include <set>
#include <utility>

namespace phonedb {

namespace {

// The key as the index holds it: cut or blank-filled to its width.
std::string IndexKey(const std::string& key) {
  std::string fitted = key.substr(0, IndexFile::kKeyLength);
  fitted.resize(IndexFile::kKeyLength, ' ');
  return fitted;
}

}  // namespace

void PhoneIndex::AddNumber(IndexFile& file, const std::string& number, const std::string& key) {
  int64_t n = file.RecordCount();
  if (n == 0) {
    file.Insert(1, {number, key});
    return;
  }
  int64_t position = file.FindNumber(number);
  if (file.Current().Holds(number, key)) return;
  // Back to before the number's run, then forward past every record that is not larger, unless
  // the pair turns up on the way.
  while (file.Current().number >= number && position > 1) file.Read(--position);
  while (position < n && number >= file.Current().number && !file.Current().Holds(number, key)) {
    file.Read(++position);
  }
  if (file.Current().Holds(number, key)) return;
  bool last = position == n && number >= file.Current().number;
  file.Insert(last ? n + 1 : position, {number, key});
}

void PhoneIndex::RemoveNumber(IndexFile& file, const std::string& number, const std::string& key) {
  int64_t n = file.RecordCount();
  if (n == 0) return;
  int64_t position = file.FindNumber(number);
  // Back to the first record of the number's run, then forward to this key's record.
  while (file.Current().number == number && position > 1) file.Read(--position);
  if (file.Current().number != number && position < n) file.Read(++position);
  while (file.Current().number == number && file.Current().key != key && position < n) {
    file.Read(++position);
  }
  if (file.Current().Holds(number, key)) file.Remove(position);
}

PhoneIndex::PhoneIndex(std::string directory) : directory_(std::move(directory)) {}

IndexFile PhoneIndex::Open() const {
  return IndexFile(FilePath(), TemporaryFilePath());
}

IndexFile PhoneIndex::OpenForLookup() const {
  return Open();
}

void PhoneIndex::AddEntryNumbers(const std::string& key,
                                 const std::array<std::string, 4>& numbers) {
  std::string entryKey = IndexKey(key);
  IndexFile file = Open();
  for (const std::string& number : numbers) {
    if (IsIndexNumber(number)) AddNumber(file, number, entryKey);
  }
  file.Close();
}

void PhoneIndex::RemoveEntryNumbers(const std::string& key,
                                    const std::array<std::string, 4>& numbers) {
  bool any = std::any_of(numbers.begin(), numbers.end(),
                         [](const std::string& number) { return IsIndexNumber(number); });
  if (!any) return;
  lastLookupNumber.clear();
  std::string entryKey = IndexKey(key);
  IndexFile file = Open();
  if (file.RecordCount() >= 1) {
    // The whole file is read once; the removals are made in memory and written once.
    file.LoadAll();
    for (const std::string& number : numbers) {
      if (IsIndexNumber(number)) RemoveNumber(file, number, entryKey);
    }
  }
  file.Close();
}

std::vector<IndexRecord> PhoneIndex::ReadAllRecords() const {
  std::vector<IndexRecord> records;
  IndexFile file = Open();
  file.LoadAll();
  records.reserve(static_cast<size_t>(file.RecordCount()));
  for (int64_t position = 1; position <= file.RecordCount(); ++position) {
    file.Read(position);
    records.push_back(file.Current());
  }
  file.Close();
  return records;
}

void PhoneIndex::ReplaceRecords(std::vector<IndexRecord> records) {
  std::stable_sort(records.begin(), records.end(),
                   [](const IndexRecord& a, const IndexRecord& b) { return a.number < b.number; });
  std::set<std::pair<std::string, std::string>> seen;
  std::vector<IndexRecord> kept;
  for (IndexRecord& record : records) {
    record.key = IndexKey(record.key);
    if (IsIndexNumber(record.number) && seen.emplace(record.number, record.key).second) {
      kept.push_back(std::move(record));
    }
  }
  lastLookupNumber.clear();
  lastLookupPosition = 0;
  IndexFile file = Open();
  file.ReplaceAll(kept);
  file.Close();
}

}  // namespace phonedb
