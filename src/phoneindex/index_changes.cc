#include "phoneindex/index_changes.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <utility>

namespace phonedb {

namespace {

constexpr size_t kRecord = IndexFile::kRecordLength;
constexpr size_t kNumber = IndexFile::kNumberLength;
constexpr size_t kKey = IndexFile::kKeyLength;
constexpr size_t kKeyAt = kNumber + 1;
// How far on from the last place found the next is looked for in strides before halving takes
// over: several times the records between two changes of an import of a thousand entries into
// fifty thousand.
constexpr size_t kNearRecords = 256;
constexpr size_t kStride = 16;
// The keys of one number's run are told apart by looking back over a run this short, with a
// set over a longer one.
constexpr size_t kShortRun = 16;

uint64_t Load8(const char* at) {
  uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// A number's ten digits as two integers that compare as the digits do.
struct NumberOrder {
  uint64_t high;  // the first eight, read big-endian
  unsigned low;   // the last two

  bool operator<(const NumberOrder& other) const {
    return high < other.high || (high == other.high && low < other.low);
  }
  bool operator==(const NumberOrder& other) const = default;
};

NumberOrder OrderOf(const char* digits) {
  return {__builtin_bswap64(Load8(digits)),
          static_cast<unsigned char>(digits[8]) * 256u + static_cast<unsigned char>(digits[9])};
}

// The bits of a record's bytes that are out of form (none when it is in form), from its 23
// bytes read as three words: bytes 0-7 (digits), 8-15 (two digits, the blank, the key's first
// five) and 15-22 (the key's last six, CR LF). A digit's high half is 3, and adding 6 to it
// carries out of its low half only above 9 (and, its high half being 3, never into the next
// byte).
uint64_t OutOfForm(const char* record) {
  constexpr uint64_t kHighHalves = 0xF0F0F0F0F0F0F0F0;
  constexpr uint64_t kThrees = 0x3030303030303030;
  constexpr uint64_t kSixes = 0x0606060606060606;
  // In the middle word: the two digits' high halves, and the blank whole.
  constexpr uint64_t kMiddleMask = 0xFFF0F0;
  constexpr uint64_t kMiddle = 0x203030;
  constexpr uint64_t kLineEnd = 0x0A0D;  // CR LF, the last word's top two bytes
  const uint64_t first = Load8(record);
  const uint64_t middle = Load8(record + 8);
  const uint64_t last = Load8(record + kRecord - 8);
  return ((first & kHighHalves) ^ kThrees) | (((first + kSixes) & kHighHalves) ^ kThrees) |
         ((middle & kMiddleMask) ^ kMiddle) |
         (((middle + (kSixes & 0xFFFF)) & (kHighHalves & 0xFFFF)) ^ (kThrees & 0xFFFF)) |
         ((last >> 48) ^ kLineEnd);
}

// Whether `bytes` are records exactly as the index is written: ten digits, a blank, a key, CR
// LF each, sorted by number, each (number, key) pair once. Answers false as well for a run of
// one number too long to look back over; such a file is brought into form the slow way, which
// gives these very bytes for one that is in form. The form and the order are gathered over the
// whole file without a branch a record, which a file in form (the usual case) reads through.
bool InWrittenForm(std::string_view bytes) {
  if (bytes.size() % kRecord != 0) return false;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  uint64_t wrong = 0;
  bool descending = false;
  NumberOrder previous{0, 0};
  size_t run = 0;
  for (const char* record = begin; record != end; record += kRecord) {
    wrong |= OutOfForm(record);
    const NumberOrder number = OrderOf(record);
    // Neighbours often share their first eight digits: the comparisons are made without
    // branching on that.
    const bool sameHigh = number.high == previous.high;
    descending |= (number.high < previous.high) | (sameHigh & (number.low < previous.low));
    const uint64_t differ = (number.high ^ previous.high) | (number.low ^ previous.low);
    if (differ == 0 && record != begin) {
      if (++run >= kShortRun) return false;
      for (size_t back = 1; back <= run; ++back) {
        if (std::memcmp(record - back * kRecord + kKeyAt, record + kKeyAt, kKey) == 0) {
          return false;
        }
      }
    } else {
      run = 0;
    }
    previous = number;
  }
  return wrong == 0 && !descending;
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

IndexChanges::IndexChanges(IndexBytes fileBytes) : base_(std::move(fileBytes)) {
  if (!InWrittenForm(Base())) base_ = IndexBytes(IntoWrittenForm(Base()));
}

IndexChanges::IndexChanges(std::string fileBytes)
    : IndexChanges(IndexBytes(std::move(fileBytes))) {}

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
  if (from >= BaseCount()) return from;  // into an empty index, every time
  const NumberOrder target = OrderOf(digits.data());
  const char* base = Base().data();
  auto above = [&](size_t place) { return target < OrderOf(base + place * kRecord); };
  // The changes are worked out in number order, so the place is mostly a little way on from
  // `from`: it is looked for there in short strides, in the order memory is read fastest, and
  // only a place further on is found by halving all the rest.
  size_t low = from;
  size_t high = BaseCount();
  const size_t near = std::min(high, from + kNearRecords);
  for (size_t probe = from + kStride - 1; probe < near; probe += kStride) {
    if (above(probe)) {
      high = probe;
      break;
    }
    low = probe + 1;
  }
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (above(middle)) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

size_t IndexChanges::FindInBase(std::string_view digits, const Key& key, size_t& from) const {
  const size_t end = EndOfNumber(digits, from);
  from = end;
  for (size_t place = end; place > 0; --place) {
    const char* record = Base().data() + (place - 1) * kRecord;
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
  size_t searchedTo = 0;  // the records before it have numbers below the pair's
  for (size_t first = 0; first < changes.size();) {
    const Change& pair = changes[first];
    size_t last = first + 1;
    while (last < changes.size() && changes[last].number == pair.number &&
           changes[last].key == pair.key) {
      ++last;
    }
    const auto record = RecordOf(pair.number, {});
    const size_t place = FindInBase({record.data(), kNumber}, pair.key, searchedTo);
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
    if (held && !readHeld) outcome.added.push_back({pair.number, pair.key, addedAt, searchedTo});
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

IndexChanges::Pieces IndexChanges::FilePieces() const {
  Pieces pieces;
  const std::string_view base = Base();
  if (changes_.empty()) {
    if (!base.empty()) pieces.runs.push_back(base);
    return pieces;
  }
  const Outcome outcome = WorkOut();
  // Made once, of the size needed, so that the runs taken of it stay where they are; every
  // byte of it is written below.
  pieces.added = std::make_unique_for_overwrite<char[]>(outcome.added.size() * kRecord);
  char* out = pieces.added.get();
  // The records read go in runs, up to the next place where one is taken out or an addition
  // goes in (after the records read of its number).
  size_t copied = 0;
  bool addedLast = false;  // whether the last run is of records added
  auto runTo = [&](size_t place) {
    if (place > copied) {
      pieces.runs.push_back(base.substr(copied * kRecord, (place - copied) * kRecord));
      addedLast = false;
    }
    copied = place;
  };
  auto removed = outcome.removed.begin();
  for (const Addition& addition : outcome.added) {
    PutIndexRecord(addition.number, {addition.key.data(), kKey}, out);
    const size_t place = addition.place;
    for (; removed != outcome.removed.end() && *removed < place; ++removed) {
      runTo(*removed);
      copied = *removed + 1;
    }
    runTo(place);
    // Records added one after another are one run.
    if (addedLast) {
      pieces.runs.back() = {pieces.runs.back().data(), pieces.runs.back().size() + kRecord};
    } else {
      pieces.runs.emplace_back(out, kRecord);
    }
    addedLast = true;
    out += kRecord;
  }
  for (; removed != outcome.removed.end(); ++removed) {
    runTo(*removed);
    copied = *removed + 1;
  }
  runTo(BaseCount());
  return pieces;
}

size_t IndexChanges::Pieces::Size() const {
  size_t length = 0;
  for (std::string_view run : runs) length += run.size();
  return length;
}

std::string IndexChanges::FileBytes() const {
  const Pieces pieces = FilePieces();
  std::string bytes;
  bytes.reserve(pieces.Size());
  for (std::string_view run : pieces.runs) bytes.append(run);
  return bytes;
}

std::vector<IndexRecord> IndexChanges::Records() const {
  std::vector<IndexRecord> records;
  const Pieces pieces = FilePieces();
  records.reserve(pieces.Size() / kRecord);
  for (std::string_view run : pieces.runs) {
    for (size_t at = 0; at < run.size(); at += kRecord) {
      records.push_back(
          {std::string(run.substr(at, kNumber)), std::string(run.substr(at + kKeyAt, kKey))});
    }
  }
  return records;
}

}  // namespace phonedb
