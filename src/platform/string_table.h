// A set of many short strings held end to end in one buffer, each numbered in the order it
// came, and found through an open-addressed table of those numbers: what a job keeps of tens of
// thousands of keys or names costs a few allocations in all, not one or two a string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phonedb {

class StringTable {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The number of `text`, which is added (and given the next number) when it is not held yet;
  // `added` says whether it was.
  uint32_t Add(std::string_view text, bool& added);
  // The number of `text`, or kNone when it is not held.
  uint32_t Find(std::string_view text) const;
  bool Holds(std::string_view text) const { return Find(text) != kNone; }
  // The string of a number below size(); the view holds until the next Add.
  std::string_view At(uint32_t number) const;
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }

 private:
  // A slot: the string's hash in the high half, 1 + its number in the low half; 0 when free.
  // The hash in the slot spares most compares the reading of the bytes.
  size_t SlotOf(std::string_view text, uint32_t hash) const;
  void Grow();

  std::string bytes_;
  std::vector<size_t> ends_;     // where each string ends in bytes_, by number
  std::vector<uint64_t> slots_;  // a power of two of them, never more than half used
};

}  // namespace phonedb
