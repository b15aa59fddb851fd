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
  std::vector<bool> held(wanted.size(), false);
  std::vector<IndexRecord> kept;
  bool changed = false;
  std::vector<IndexRecord> present = ReadAllRecords();
  kept.reserve(present.size() + wanted.size());
  for (IndexRecord& record : present) {
    if (!std::binary_search(fitted.begin(), fitted.end(), record.key)) {
      kept.push_back(std::move(record));
      continue;
    }
    auto found = std::lower_bound(wanted.begin(), wanted.end(), record, Before);
    if (found != wanted.end() && found->Holds(record.number, record.key)) {
      held[static_cast<size_t>(found - wanted.begin())] = true;
      kept.push_back(std::move(record));
    } else {
      changed = true;
    }
  }
  // The records to put in, each after the records of smaller numbers and, among those of its
  // number, of keys up to its own.
  std::vector<IndexRecord> missing;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (!held[i]) missing.push_back(std::move(wanted[i]));
  }
  if (!changed && missing.empty()) {
    // What a rewrite stopped before its rename left behind is not the index.
    if (::unlink(TemporaryFilePath().c_str()) != 0 && errno != ENOENT) {
      FatalSystemError("cannot delete", TemporaryFilePath());
    }
    return;
  }
  std::vector<IndexRecord> merged;
  merged.reserve(kept.size() + missing.size());
  auto next = missing.begin();
  for (IndexRecord& record : kept) {
    while (next != missing.end() && Before(*next, record)) merged.push_back(std::move(*next++));
    merged.push_back(std::move(record));
  }
  while (next != missing.end()) merged.push_back(std::move(*next++));
  lastLookupNumber.clear();
  lastLookupPosition = 0;
  IndexFile file = Open();
  file.ReplaceAll(merged);
  file.Close();
}

}  // namespace phonedb
