#include "support/directory_check.h"

#include <algorithm>

#include "entry/entry_image.h"
#include "store/store_checker.h"
#include "support/fakes.h"

namespace phonedb::testing {

std::vector<NumberAndKey> IndexRecords(const Program& program) {
  std::string bytes = ReadFile(program.entries.PathOf("phno2key.txt"));
  std::vector<NumberAndKey> records;
  for (size_t at = 0; at + 23 <= bytes.size(); at += 23) {
    records.emplace_back(bytes.substr(at, 10), bytes.substr(at + 11, 10));
  }
  return records;
}

std::vector<NumberAndKey> StoredNumbers(Program& program) {
  std::vector<NumberAndKey> numbers;
  std::string key = NullKey();
  while (program.entries.store.ReadNextRecord(program.entries.config.tableNumber, key) ==
         StoreStatus::kOk) {
    std::string image =
        program.entries.store.ExtractString(RecordStore::kRecordAreaAddress, kEntryImageLength);
    for (int offset : kPhoneAreaOffsets) {
      std::string number = PhoneAreaNumber(std::string_view(image).substr(offset, 5));
      NumberAndKey record{number, key};
      if (!number.empty() && std::find(numbers.begin(), numbers.end(), record) == numbers.end()) {
        numbers.push_back(record);
      }
    }
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

std::string DirectoryProblems(Program& program) {
  std::string problems;
  StoreCheckReport report = CheckTable(program.entries.store, program.entries.config.tableNumber);
  if (!report.Sound()) problems += report.Text();
  std::vector<NumberAndKey> indexed = IndexRecords(program);
  std::vector<NumberAndKey> sortedIndex = indexed;
  std::sort(sortedIndex.begin(), sortedIndex.end());
  if (sortedIndex != StoredNumbers(program)) {
    problems += "the index does not hold exactly the stored entries' numbers\n";
  }
  if (!std::is_sorted(
          indexed.begin(), indexed.end(),
          [](const NumberAndKey& a, const NumberAndKey& b) { return a.first < b.first; })) {
    problems += "the index is not sorted by number\n";
  }
  if (FileExists(program.entries.PathOf("phno2key.txt")) && indexed.empty()) {
    problems += "an empty index file was left behind\n";
  }
  if (FileExists(program.entries.PathOf("phno2key.tmp"))) {
    problems += "the index's temporary file was left behind\n";
  }
  return problems;
}

}  // namespace phonedb::testing
