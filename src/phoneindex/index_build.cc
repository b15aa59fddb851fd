#include "phoneindex/index_build.h"

#include <algorithm>
#include <utility>

#include "platform/fatal.h"

namespace phonedb {

namespace {

// A record's word: its number above its place among the records, so that sorting the words
// as integers sorts by number and keeps equal numbers in the order added. A number below
// 10^10 takes 34 bits, which leaves 30 for the place. The radix sort's digits are 12 bits
// wide: three of them cover the number.
constexpr int kPlaceBits = 30;
constexpr int kDigitBits = 12;
constexpr int kDigitPasses = 3;
constexpr uint64_t kPlaceMask = (uint64_t{1} << kPlaceBits) - 1;
static_assert(kPlaceBits + kDigitBits * kDigitPasses >= 64);
static_assert(IndexBuild::kMaxRecords == kPlaceMask + 1);

// One stable counting pass of the radix sort over the digit at `shift`, from `from` into `to`.
void SortByDigit(const std::vector<uint64_t>& from, std::vector<uint64_t>& to, int shift) {
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  std::array<size_t, kBuckets> starts{};
  for (uint64_t word : from) ++starts[(word >> shift) & (kBuckets - 1)];
  size_t next = 0;
  for (size_t& start : starts) next += std::exchange(start, next);
  for (uint64_t word : from) to[starts[(word >> shift) & (kBuckets - 1)]++] = word;
}

}  // namespace

void IndexBuild::Reserve(size_t records) {
  words_.reserve(records);
  keys_.reserve(records);
}

void IndexBuild::Add(uint64_t number, std::string_view key) {
  if (words_.size() >= kMaxRecords) FatalError("the rebuilt index holds too many records");
  Key fitted;
  fitted.fill(' ');
  std::copy_n(key.begin(), std::min(key.size(), fitted.size()), fitted.begin());
  const uint64_t word = number << kPlaceBits | words_.size();
  sorted_ = sorted_ && (words_.empty() || words_.back() < word);
  words_.push_back(word);
  keys_.push_back(fitted);
}

void IndexBuild::Sort() {
  if (sorted_) return;
  std::vector<uint64_t> spare(words_.size());
  for (int pass = 0; pass < kDigitPasses; ++pass) {
    SortByDigit(words_, spare, kPlaceBits + pass * kDigitBits);
    words_.swap(spare);
  }
  sorted_ = true;
}

void IndexBuild::FileWindows(const std::function<bool(std::string_view window)>& take) {
  constexpr size_t kLength = IndexFile::kRecordLength;
  constexpr size_t kWindowRecords = 2048;
  Sort();
  std::string window(std::min(words_.size(), kWindowRecords) * kLength, ' ');
  char* out = window.data();
  uint64_t lastNumber = 0;
  const Key* lastKey = nullptr;
  for (uint64_t word : words_) {
    const uint64_t number = word >> kPlaceBits;
    const Key& key = keys_[word & kPlaceMask];
    if (lastKey != nullptr && number == lastNumber && key == *lastKey) continue;
    lastNumber = number;
    lastKey = &key;
    PutIndexRecord(number, std::string_view(key.data(), key.size()), out);
    out += kLength;
    if (out == window.data() + window.size()) {
      if (!take(window)) return;
      out = window.data();
    }
  }
  if (out != window.data())
    take(std::string_view(window.data(), static_cast<size_t>(out - window.data())));
}

std::string IndexBuild::FileBytes() {
  std::string bytes;
  bytes.reserve(words_.size() * IndexFile::kRecordLength);
  FileWindows([&bytes](std::string_view window) {
    bytes.append(window);
    return true;
  });
  return bytes;
}

}  // namespace phonedb
