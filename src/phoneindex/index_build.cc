#include "phoneindex/index_build.h"

#include <algorithm>
#include <utility>

#include "platform/fatal.h"

namespace phonedb {

namespace {

// A record's word: its number above its entry and its place in the entry, so that sorting
// the words as integers sorts by number and keeps equal numbers in the order added. A number
// below 10^10 takes 34 bits, which leaves 30 for the place: 28 for the entry and two for one
// of its four numbers. The radix sort's digits are 12 bits wide: three of them cover the
// number.
constexpr int kPlaceBits = 30;
constexpr int kSlotBits = 2;
constexpr int kDigitBits = 12;
constexpr int kDigitPasses = 3;
constexpr uint64_t kPlaceMask = (uint64_t{1} << kPlaceBits) - 1;
static_assert(kPlaceBits + kDigitBits * kDigitPasses >= 64);
static_assert(IndexBuild::kMaxEntries == size_t{1} << (kPlaceBits - kSlotBits));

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

void IndexBuild::Reserve(size_t entries, size_t records) {
  keys_.reserve(entries);
  words_.reserve(records);
}

void IndexBuild::AddEntry(std::string_view key, const std::array<int64_t, 4>& numbers) {
  if (keys_.size() >= kMaxEntries) FatalError("the rebuilt index holds too many entries");
  const uint64_t entry = keys_.size();
  bool any = false;
  for (size_t slot = 0; slot < numbers.size(); ++slot) {
    const int64_t number = numbers[slot];
    if (number < 0 ||
        std::find(numbers.begin(), numbers.begin() + slot, number) != numbers.begin() + slot) {
      continue;
    }
    const uint64_t word = static_cast<uint64_t>(number) << kPlaceBits | entry << kSlotBits | slot;
    sorted_ = sorted_ && (words_.empty() || words_.back() < word);
    words_.push_back(word);
    any = true;
  }
  if (!any) return;
  Key& fitted = keys_.emplace_back();
  fitted.fill(' ');
  std::copy_n(key.begin(), std::min(key.size(), fitted.size()), fitted.begin());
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
  // The keys are read in number order, far apart in memory: those a few records ahead are
  // asked for while this one is written.
  constexpr size_t kKeysAhead = 16;
  for (size_t i = 0; i < words_.size(); ++i) {
    if (i + kKeysAhead < words_.size()) {
      __builtin_prefetch(keys_[(words_[i + kKeysAhead] & kPlaceMask) >> kSlotBits].data());
    }
    const uint64_t word = words_[i];
    const uint64_t number = word >> kPlaceBits;
    const Key& key = keys_[(word & kPlaceMask) >> kSlotBits];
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
