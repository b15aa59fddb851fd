// The order of the store's keys, and the checks of it that the tree operations make on every
// node they read: keys are byte strings compared byte by byte as unsigned values, a key that
// is a prefix of another is the smaller.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace phonedb {

// <0, 0 or >0 as `a` sorts before, with or after `b`.
inline int CompareKeys(std::string_view a, std::string_view b) {
  return a.compare(b);
}

// Whether the keys of the `count` entries of `entrySize` bytes from `entries` on, each
// starting with a key of `keyLength` bytes, ascend strictly. The first eight bytes of two keys
// are compared as one big-endian number, which decides for nearly every pair of neighbours.
inline bool KeysAscend(const unsigned char* entries, int count, int entrySize, int keyLength) {
  if (count < 2) return true;
  auto size = static_cast<size_t>(entrySize);
  auto length = static_cast<size_t>(keyLength);
  if (length < 8) {
    for (int j = 1; j < count; ++j) {
      const unsigned char* key = entries + static_cast<size_t>(j) * size;
      if (std::memcmp(key - size, key, length) >= 0) return false;
    }
    return true;
  }
  auto prefix = [](const unsigned char* key) {
    uint64_t word;
    std::memcpy(&word, key, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  };
  uint64_t previous = prefix(entries);
  for (int j = 1; j < count; ++j) {
    const unsigned char* key = entries + static_cast<size_t>(j) * size;
    uint64_t current = prefix(key);
    if (current < previous) return false;
    if (current == previous && std::memcmp(key - size + 8, key + 8, length - 8) >= 0) return false;
    previous = current;
  }
  return true;
}

// The keys a node's parent lets it hold: above `low` (when there is one) and up to `high`
// (when there is one). The root has neither.
struct KeyRange {
  std::string low;
  std::string high;
  bool hasLow = false;
  bool hasHigh = false;

  // Whether a node whose keys ascend from `first` to `last` lies inside the range.
  bool Holds(std::string_view first, std::string_view last) const {
    return (!hasLow || CompareKeys(first, low) > 0) && (!hasHigh || CompareKeys(last, high) <= 0);
  }
};

}  // namespace phonedb
