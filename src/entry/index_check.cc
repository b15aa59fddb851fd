#include "entry/index_check.h"

#include <array>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "entry/entry_image.h"
#include "entry/index_rebuild.h"
#include "phoneindex/index_file_check.h"

namespace phonedb {

namespace {

constexpr std::array<std::string_view, 4> kAreaNames = {"PHONE LINE 1", "PHONE LINE 2",
                                                        "PHONE LINE 3", "FAX"};
// Five digit pairs 32: stored as five blanks, indexed all the same.
constexpr std::string_view kBlankLookingNumber = "3232323232";
const std::string kBlankArea(kPhoneAreaLength, ' ');

struct StoredEntry {
  std::set<std::string> numbers;
  bool blankArea = false;
};

// The stored entries by key, with their numbers; unreadable areas are reported on the way.
std::map<std::string, StoredEntry> NumbersByKey(const std::vector<StoredPhoneAreas>& entries,
                                                ProblemList& problems) {
  std::map<std::string, StoredEntry> byKey;
  for (const StoredPhoneAreas& entry : entries) {
    StoredEntry& stored = byKey[entry.key];
    for (size_t i = 0; i < entry.areas.size(); ++i) {
      const std::string& area = entry.areas[i];
      std::string number = PhoneAreaNumber(area);
      if (!number.empty()) {
        stored.numbers.insert(number);
      } else if (area == kBlankArea) {
        stored.blankArea = true;
      } else {
        problems.Add("telephone areas no write stores",
                     "the entry " + Quoted(entry.key) + ": " + std::string(kAreaNames[i]) +
                         " holds bytes no write stores (read as no number)");
      }
    }
  }
  return byKey;
}

void CheckEntriesAreIndexed(const std::vector<StoredPhoneAreas>& entries,
                            const std::set<std::pair<std::string, std::string>>& indexed,
                            ProblemList& problems) {
  for (const StoredPhoneAreas& entry : entries) {
    std::set<std::string> told;
    for (size_t i = 0; i < entry.areas.size(); ++i) {
      std::string number = PhoneAreaNumber(entry.areas[i]);
      if (number.empty() || indexed.count({number, entry.key}) || !told.insert(number).second) {
        continue;
      }
      problems.Add("numbers the index does not hold",
                   "the entry " + Quoted(entry.key) + " holds " + std::string(kAreaNames[i]) + " " +
                       number + ", which the index does not hold under its key");
    }
  }
}

void CheckLinesNameEntries(const std::vector<IndexFileLine>& lines,
                           const std::map<std::string, StoredEntry>& byKey, ProblemList& problems) {
  for (const IndexFileLine& line : lines) {
    std::string name = "line " + std::to_string(line.line);
    auto entry = byKey.find(line.key);
    if (entry == byKey.end()) {
      problems.Add(
          "lines naming no stored entry",
          name + ": " + line.number + " under " + Quoted(line.key) + ", a key no stored entry has");
    } else if (!entry->second.numbers.count(line.number) &&
               !(line.number == kBlankLookingNumber && entry->second.blankArea)) {
      problems.Add("lines naming an entry without their number",
                   name + ": the entry " + Quoted(line.key) + " holds no number " + line.number);
    }
  }
}

}  // namespace

StoreStatus CheckIndex(RecordStore& store, const PhoneIndex& index, int tableNumber,
                       std::vector<std::string>& problems) {
  IndexFileReport report = CheckIndexFile(index);
  std::vector<StoredPhoneAreas> entries;
  StoreStatus status = ReadStoredPhoneAreas(store, tableNumber, entries);
  if (status != StoreStatus::kOk) {
    report.problems.Add("stores that cannot be read",
                        "the stored entries cannot be read (the store's tree is damaged or the "
                        "table is not defined): the index was checked on its own");
  } else {
    std::set<std::pair<std::string, std::string>> indexed;
    for (const IndexFileLine& line : report.lines) indexed.emplace(line.number, line.key);
    std::map<std::string, StoredEntry> byKey = NumbersByKey(entries, report.problems);
    CheckEntriesAreIndexed(entries, indexed, report.problems);
    CheckLinesNameEntries(report.lines, byKey, report.problems);
  }
  std::vector<std::string> lines = report.problems.Lines();
  problems.insert(problems.end(), lines.begin(), lines.end());
  return status;
}

}  // namespace phonedb
