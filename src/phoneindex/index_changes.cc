#include "phoneindex/index_changes.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace phonedb {

namespace {

constexpr size_t kRecord = IndexFile::kRecordLength;
constexpr size_t kNumber = IndexFile::kNumberLength;
constexpr size_t kKey = IndexFile::kKeyLength;
constexpr size_t kKeyAt = kNumber + 1;
// The keys of one number's run are told apart by looking back over a run this short, with a
// set over a longer one.
constexpr size_t kShortRun = 16;

uint64_t Load8(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether the eight bytes of `word` are all ASCII digits: each byte's high half is 3, and
// adding 6 to it carries out of its low half only above 9.
bool EightDigits(uint64_t word) {
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
  constexpr uint64_t kThrees = 0x3030303030303030;
  return (word & kHigh) == kThrees && ((word + 0x0606060606060606) & kHigh) == kThrees;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether `bytes` are records exactly as the index is written: ten digits, a blank, a key, CR
// LF each, sorted by number, each (number, key) pair once. Answers false as well for a run of
// one number too long to look back over; such a file is brought into form the slow way, which
// gives these very bytes for one that is in form.
bool InWrittenForm(std::string_view bytes) {
  if (bytes.size() % kRecord != 0) return false;
  // A number's ten digits as two integers that compare as the digits do.
  uint64_t previousHigh = 0;
  unsigned previousLow = 0;
  size_t run = 0;
  for (size_t at = 0; at < bytes.size(); at += kRecord) {
    const char* record = bytes.data() + at;
    const uint64_t word = Load8(record);
    if (!EightDigits(word) || !IsDigit(record[8]) || !IsDigit(record[9]) ||
        record[kNumber] != ' ' || record[kRecord - 2] != '\r' || record[kRecord - 1] != '\n') {
      return false;
    }
    const uint64_t high = __builtin_bswap64(word);
    const unsigned low =
        static_cast<unsigned char>(record[8]) * 256u + static_cast<unsigned char>(record[9]);
    if (at > 0 && high == previousHigh && low == previousLow) {
      if (++run >= kShortRun) return false;
      for (size_t back = 1; back <= run; ++back) {
        if (std::memcmp(record - back * kRecord + kKeyAt, record + kKeyAt, kKey) == 0) {
          return false;
        }
      }
    } else if (high < previousHigh || (high == previousHigh && low < previousLow)) {
      return false;
    } else {
      run = 0;
    }
    previousHigh = high;
    previousLow = low;
  }
  return true;
}

// What the index is written as for the records of `bytes` (whole records of 23 bytes; a part
// of one after them is left out): those of ten-digit numbers, sorted by number (stably, so the
// records of a number keep their order), each pair where it first stands in its number's run.
std::string IntoWrittenForm(std::string_view bytes) {
  struct Read {
    uint64_t number;
    std::string_view key;
  };
  std::vector<Read> records;
  records.reserve(bytes.size() / kRecord);
  for (size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
    const int64_t number = IndexNumberValue(bytes.substr(at, kNumber));
    if (number >= 0)
      records.push_back({static_cast<uint64_t>(number), bytes.substr(at + kKeyAt, kKey)});
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const Read& a, const Read& b) { return a.number < b.number; });
  std::string written(records.size() * kRecord, ' ');
  char* out = written.data();
  std::unordered_set<std::string_view> runKeys;
  size_t runStart = 0;
  size_t kept = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    if (kept == 0 || records[kept - 1].number != records[i].number) {
      runStart = kept;
      runKeys.clear();
    }
    bool twice = false;
    if (kept - runStart < kShortRun) {
      for (size_t j = runStart; j < kept && !twice; ++j) twice = records[j].key == records[i].key;
    } else {
      if (runKeys.empty()) {
        for (size_t j = runStart; j < kept; ++j) runKeys.insert(records[j].key);
      }
      twice = runKeys.count(records[i].key) > 0;
    }
    if (twice) continue;
    records[kept] = records[i];
    if (!runKeys.empty()) runKeys.insert(records[kept].key);
    PutIndexRecord(records[kept].number, records[kept].key, out);
    out += kRecord;
    ++kept;
  }
  written.resize(kept * kRecord);
  return written;
}

// The 23 bytes of the record (number, key), `number` below 10^10.
std::array<char, kRecord> RecordOf(uint64_t number, std::string_view key) {
  std::array<char, kRecord> record;
  PutIndexRecord(number, key, record.data());
  return record;
}

// The records of ten-digit numbers among `records` as 23 bytes each, in their order.
std::string BytesOf(const std::vector<IndexRecord>& records) {
  std::string bytes;
  bytes.reserve(records.size() * kRecord);
  for (const IndexRecord& record : records) {
    if (!IsIndexNumber(record.number)) continue;
    bytes.append(record.number).append(" ").append(IndexKey(record.key)).append("\r\n");
  }
  return bytes;
}

}  // namespace

IndexChanges::IndexChanges(const std::vector<IndexRecord>& records)
    : IndexChanges(BytesOf(records)) {}

IndexChanges::IndexChanges(std::string fileBytes) : base_(std::move(fileBytes)) {
  if (!InWrittenForm(base_)) base_ = IntoWrittenForm(base_);
}

void IndexChanges::Note(std::string_view key, const std::array<std::string, 4>& numbers,
                        bool adds) {
  for (const std::string& number : numbers) {
    const int64_t value = IndexNumberValue(number);
    if (value < 0) continue;
    Change& change = changes_.emplace_back();
    change.number = static_cast<uint64_t>(value);
    const size_t length = std::min(key.size(), kKey);
    if (length > 0) std::memcpy(change.key.data(), key.data(), length);  // data may be null
    std::memset(change.key.data() + length, ' ', kKey - length);
    change.adds = adds;
    change.order = static_cast<uint32_t>(changes_.size() - 1);
  }
}

void IndexChanges::AddEntryNumbers(std::string_view key,
                                   const std::array<std::string, 4>& numbers) {
  Note(key, numbers, true);
}

void IndexChanges::RemoveEntryNumbers(std::string_view key,
                                      const std::array<std::string, 4>& numbers) {
  Note(key, numbers, false);
}

size_t IndexChanges::EndOfNumber(std::string_view digits, size_t from) const {
  size_t low = from;
  size_t high = BaseCount();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (std::memcmp(base_.data() + middle * kRecord, digits.data(), kNumber) <= 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

size_t IndexChanges::FindInBase(std::string_view digits, const Key& key) const {
  const size_t end = EndOfNumber(digits, 0);
  for (size_t place = end; place > 0; --place) {
    const char* record = base_.data() + (place - 1) * kRecord;
    if (std::memcmp(record, digits.data(), kNumber) != 0) break;
    if (std::memcmp(record + kKeyAt, key.data(), kKey) == 0) return place - 1;
  }
  return BaseCount();
}

// Each pair's changes in the order they were made, from what the records read hold of it: an
// addition holds a pair not held, a removal takes out one held. A record read that a removal
// took out stays out, also when an addition holds its pair again: that pair is then an
// addition, after the records read of its number.
IndexChanges::Outcome IndexChanges::WorkOut() const {
  std::vector<Change> changes = changes_;
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
    if (a.number != b.number) return a.number < b.number;
    if (int order = std::memcmp(a.key.data(), b.key.data(), kKey); order != 0) return order < 0;
    return a.order < b.order;
  });
  Outcome outcome;
  for (size_t first = 0; first < changes.size();) {
    const Change& pair = changes[first];
    size_t last = first + 1;
    while (last < changes.size() && changes[last].number == pair.number &&
           changes[last].key == pair.key) {
      ++last;
    }
    const auto record = RecordOf(pair.number, {});
    const size_t place = FindInBase({record.data(), kNumber}, pair.key);
    const bool read = place < BaseCount();
    bool readHeld = read;
    bool held = read;
    uint32_t addedAt = 0;
    for (size_t i = first; i < last; ++i) {
      if (changes[i].adds && !held) {
        held = true;
        addedAt = changes[i].order;
      } else if (!changes[i].adds && held) {
        held = false;
        readHeld = false;
      }
    }
    if (read && !readHeld) outcome.removed.push_back(place);
    if (held && !readHeld) outcome.added.push_back({pair.number, pair.key, addedAt});
    first = last;
  }
  std::sort(outcome.removed.begin(), outcome.removed.end());
  // The additions come by number and key: within each number they go in the order made.
  auto byOrder = [](const Addition& a, const Addition& b) { return a.order < b.order; };
  for (auto run = outcome.added.begin(); run != outcome.added.end();) {
    auto end = std::find_if(run, outcome.added.end(),
                            [run](const Addition& a) { return a.number != run->number; });
    if (end - run > 1) std::sort(run, end, byOrder);
    run = end;
  }
  return outcome;
}

std::string IndexChanges::FileBytes() const {
  if (changes_.empty()) return base_;
  const Outcome outcome = WorkOut();
  std::string bytes;
  bytes.reserve(base_.size() + outcome.added.size() * kRecord -
                std::min(base_.size(), outcome.removed.size() * kRecord));
  // The records read are copied in runs, up to the next place where one is taken out or an
  // addition goes in (after the records read of its number).
  size_t copied = 0;
  auto copyTo = [&](size_t place) {
    bytes.append(base_, copied * kRecord, (place - copied) * kRecord);
    copied = place;
  };
  auto removed = outcome.removed.begin();
  for (const Addition& addition : outcome.added) {
    const auto record = RecordOf(addition.number, {addition.key.data(), kKey});
    const size_t place = EndOfNumber({record.data(), kNumber}, copied);
    for (; removed != outcome.removed.end() && *removed < place; ++removed) {
      copyTo(*removed);
      copied = *removed + 1;
    }
    copyTo(place);
    bytes.append(record.data(), kRecord);
  }
  for (; removed != outcome.removed.end(); ++removed) {
    copyTo(*removed);
    copied = *removed + 1;
  }
  copyTo(BaseCount());
  return bytes;
}

std::vector<IndexRecord> IndexChanges::Records() const {
  std::vector<IndexRecord> records;
  const std::string bytes = FileBytes();
  records.reserve(bytes.size() / kRecord);
  for (size_t at = 0; at < bytes.size(); at += kRecord) {
    records.push_back({bytes.substr(at, kNumber), bytes.substr(at + kKeyAt, kKey)});
  }
  return records;
}

}  // namespace phonedb
