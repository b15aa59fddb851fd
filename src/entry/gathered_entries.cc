#include "entry/gathered_entries.h"

#include <algorithm>
#include <cstring>

#include "platform/fatal.h"

namespace phonedb {

namespace {

// A record is written as its bytes, except that a run of one byte repeated kShortestRun times
// or more, and any byte kMark, is written as kMark, the run's length (1 to 255) and the byte.
constexpr unsigned char kMark = 0xF5;
constexpr size_t kShortestRun = 4;
constexpr size_t kLongestRun = 255;

// The length of the run of `record[at]` from `at` on, up to kLongestRun; eight bytes are
// compared at a time.
size_t RunAt(std::string_view record, size_t at) {
  const char* bytes = record.data() + at;
  const size_t limit = std::min(record.size() - at, kLongestRun);
  const uint64_t pattern = static_cast<unsigned char>(bytes[0]) * 0x0101010101010101ull;
  size_t run = 1;
  for (uint64_t word; run + 8 <= limit; run += 8) {
    std::memcpy(&word, bytes + run, 8);
    if (word != pattern) break;
  }
  while (run < limit && bytes[run] == bytes[0]) ++run;
  return run;
}

// Whether a count is written at `at`: kShortestRun equal bytes begin there, or the marking
// byte. Most bytes of a record differ from the next one, which is looked at first.
bool CountedAt(std::string_view record, size_t at) {
  static_assert(kShortestRun == 4);
  const char byte = record[at];
  if (static_cast<unsigned char>(byte) == kMark) return true;
  return at + kShortestRun <= record.size() && record[at + 1] == byte && record[at + 2] == byte &&
         record[at + 3] == byte;
}

void Encode(std::string_view record, std::string& out) {
  size_t literal = 0;  // where the bytes not yet written begin
  size_t at = 0;
  while (at < record.size()) {
    if (!CountedAt(record, at)) {
      ++at;
      continue;
    }
    const size_t run = RunAt(record, at);
    out.append(record.data() + literal, at - literal);
    const char counted[] = {static_cast<char>(kMark), static_cast<char>(run), record[at]};
    out.append(counted, sizeof counted);
    at += run;
    literal = at;
  }
  out.append(record.data() + literal, record.size() - literal);
}

// A key's hash, from eight bytes at a time.
uint64_t HashOf(std::string_view key) {
  uint64_t hash = 0x9E3779B97F4A7C15ull;
  for (size_t at = 0; at < key.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, key.data() + at, std::min<size_t>(8, key.size() - at));
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  return hash;
}

}  // namespace

GatheredEntries::GatheredEntries(size_t keyLength, size_t recordLength)
    : keyLength_(keyLength), recordLength_(recordLength) {}

const char* GatheredEntries::StartOf(uint32_t entry) const {
  const uint64_t start = entries_[entry];
  return chunks_[static_cast<size_t>(start >> 32)].data() + (start & 0xFFFFFFFFu);
}

std::string_view GatheredEntries::KeyOf(uint32_t entry) const {
  return std::string_view(StartOf(entry), keyLength_);
}

void GatheredEntries::Decode(uint32_t entry, std::string& record) const {
  record.resize(recordLength_);
  char* out = record.data();
  char* const end = out + recordLength_;
  const char* at = StartOf(entry) + keyLength_;
  while (out < end) {
    // The bytes up to the next count are as they are; they cannot reach past the record.
    const size_t left = static_cast<size_t>(end - out);
    const void* found = std::memchr(at, static_cast<int>(kMark), left);
    const size_t literal =
        found == nullptr ? left : static_cast<size_t>(static_cast<const char*>(found) - at);
    std::memcpy(out, at, literal);
    out += literal;
    at += literal;
    if (out == end) break;
    const size_t run = static_cast<unsigned char>(at[1]);
    if (run > static_cast<size_t>(end - out)) FatalError("entry: a gathered record is damaged");
    std::memset(out, at[2], run);
    out += run;
    at += 3;
  }
}

size_t GatheredEntries::SlotOf(std::string_view key) const {
  const size_t mask = table_.size() - 1;
  for (size_t slot = HashOf(key) & mask;; slot = (slot + 1) & mask) {
    const uint32_t held = table_[slot];
    if (held == 0 || KeyOf(held - 1) == key) return slot;
  }
}

bool GatheredEntries::Find(std::string_view key, std::string& record) const {
  if (table_.empty()) return false;
  const uint32_t held = table_[SlotOf(key)];
  if (held == 0) return false;
  Decode(held - 1, record);
  return true;
}

void GatheredEntries::Grow() {
  std::vector<uint32_t> old;
  old.swap(table_);
  table_.assign(std::max<size_t>(64, old.size() * 2), 0);
  for (uint32_t held : old) {
    if (held != 0) table_[SlotOf(KeyOf(held - 1))] = held;
  }
}

void GatheredEntries::Put(std::string_view key, std::string_view record) {
  if (key.size() != keyLength_ || record.size() != recordLength_)
    FatalError("entry: a gathered entry is not of the table's lengths");
  // The table is kept at most half full, so that a search ends soon at an empty slot.
  if ((entries_.size() + 1) * 2 > table_.size()) Grow();
  const size_t slot = SlotOf(key);
  encoded_.assign(key);
  Encode(record, encoded_);
  if (chunks_.empty() || chunks_.back().size() + encoded_.size() > chunks_.back().capacity()) {
    chunks_.emplace_back();
    chunks_.back().reserve(std::max(kChunkSize, encoded_.size()));
  }
  const uint64_t start = static_cast<uint64_t>(chunks_.size() - 1) << 32 | chunks_.back().size();
  chunks_.back().append(encoded_);
  if (table_[slot] != 0) {
    entries_[table_[slot] - 1] = start;
    return;
  }
  entries_.push_back(start);
  table_[slot] = static_cast<uint32_t>(entries_.size());
}

void GatheredEntries::VisitInKeyOrder(
    const std::function<void(std::string_view key, std::string_view record)>& visit) const {
  // Sorted by the first eight bytes of each key read as one big-endian number, which decide
  // for nearly every pair, and by the whole keys where they do not.
  struct Sorted {
    uint64_t prefix;
    uint32_t entry;
  };
  std::vector<Sorted> order(entries_.size());
  for (uint32_t entry = 0; entry < order.size(); ++entry) {
    uint64_t prefix = 0;
    std::string_view key = KeyOf(entry);
    for (size_t at = 0; at < std::min<size_t>(8, key.size()); ++at)
      prefix |= static_cast<uint64_t>(static_cast<unsigned char>(key[at])) << (56 - 8 * at);
    order[entry] = {prefix, entry};
  }
  std::sort(order.begin(), order.end(), [this](const Sorted& a, const Sorted& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return KeyOf(a.entry) < KeyOf(b.entry);
  });
  std::string record;
  for (const auto& [prefix, entry] : order) {
    Decode(entry, record);
    visit(KeyOf(entry), record);
  }
}

void GatheredEntries::Clear() {
  std::vector<std::string>().swap(chunks_);
  std::string().swap(encoded_);
  std::vector<uint64_t>().swap(entries_);
  std::vector<uint32_t>().swap(table_);
}

}  // namespace phonedb
