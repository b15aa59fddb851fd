// PhoneIndex::ReplaceKeyRecords: bringing the records of a few keys in step in a large index
// with one read of it, and one rewrite only when a record of those keys changes.
#include <sys/stat.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "phoneindex/phone_index.h"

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
  struct stat info;
  bool changed = false;
  if (::stat(FilePath().c_str(), &info) == 0 || !wanted.empty()) {
    IndexFile file = Open();
    changed = file.ReplaceRecordsOfKeys(fitted, wanted);
    file.Close();
  }
  if (changed) {
    lastLookupNumber.clear();
    lastLookupPosition = 0;
  } else {
    RemoveStoppedRewrite();
  }
}

}  // namespace phonedb
