// PhoneIndex::ReplaceKeyRecords: bringing the records of a few keys in step in a large index
// with one read of it, and one rewrite only when a record of those keys changes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <utility>

#include "phoneindex/phone_index.h"
#include "platform/fatal.h"

namespace phonedb {

namespace {

bool Before(const IndexRecord& a, const IndexRecord& b) {
  return std::tie(a.number, a.key) < std::tie(b.number, b.key);
}

}  // namespace

void PhoneIndex::ReplaceKeyRecords(const std::vector<std::string>& keys,
                                   std::vector<IndexRecord> records) {
  std::vector<std::string> fitted;
  fitted.reserve(keys.size());
  for (const std::string& key : keys) fitted.push_back(IndexKey(key));
  std::sort(fitted.begin(), fitted.end());
  std::vector<IndexRecord> wanted;
  for (IndexRecord& record : records) {
    FitIndexKey(record.key);
    if (IsIndexNumber(record.number)) wanted.push_back(std::move(record));
  }
  std::sort(wanted.begin(), wanted.end(), Before);
  wanted.erase(std::unique(wanted.begin(), wanted.end(),
                           [](const IndexRecord& a, const IndexRecord& b) {
                             return a.Holds(b.number, b.key);
                           }),
               wanted.end());
  std::vector<IndexRecord> present = ReadAllRecords();
  // The records of other keys as they stand, and the wanted ones each put after the records of
  // smaller numbers and, among those of its number, of keys up to its own.
  std::vector<IndexRecord> merged;
  merged.reserve(present.size() + wanted.size());
  auto next = wanted.begin();
  for (const IndexRecord& record : present) {
    if (std::binary_search(fitted.begin(), fitted.end(), record.key)) continue;
    while (next != wanted.end() && Before(*next, record)) merged.push_back(*next++);
    merged.push_back(record);
  }
  merged.insert(merged.end(), next, wanted.end());
  const bool same = std::equal(
      merged.begin(), merged.end(), present.begin(), present.end(),
      [](const IndexRecord& a, const IndexRecord& b) { return a.Holds(b.number, b.key); });
  if (same) {
    // What a rewrite stopped before its rename left behind is not the index.
    if (::unlink(TemporaryFilePath().c_str()) != 0 && errno != ENOENT) {
      FatalSystemError("cannot delete", TemporaryFilePath());
    }
    return;
  }
  lastLookupNumber.clear();
  lastLookupPosition = 0;
  IndexFile file = Open();
  file.ReplaceAll(merged);
  file.Close();
}

}  // namespace phonedb
