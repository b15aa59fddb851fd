/*
 * Stores strings end to end and finds their numbers by hash. Add and Find both go through SlotOf,
 * which probes from the hash's low bits until it meets the text or a free slot. Add makes room
 * beforehand, so a free slot is always left to end the probe.
 */
#include "platform/string_table.h"

#include <functional>

namespace phonedb {

namespace {

uint32_t HashOf(std::string_view text) {
  const size_t hash = std::hash<std::string_view>{}(text);
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

}  // namespace

std::string_view StringTable::At(uint32_t number) const {
  // With "ab" and "cde" held, ends_ is 2, 5: number 1 starts at 2 and has 3 bytes.
  const size_t begin = number == 0 ? 0 : ends_[number - 1];
  return std::string_view(bytes_).substr(begin, ends_[number] - begin);
}

size_t StringTable::SlotOf(std::string_view text, uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint64_t slot = slots_[at];
    if (slot == 0) return at;
    if (static_cast<uint32_t>(slot >> 32) == hash && At(static_cast<uint32_t>(slot) - 1) == text) {
      return at;
    }
  }
}

uint32_t StringTable::Find(std::string_view text) const {
  // Without slots the mask would wrap round and the probe read outside the table.
  if (slots_.empty()) return kNone;
  const uint64_t slot = slots_[SlotOf(text, HashOf(text))];
  return slot == 0 ? kNone : static_cast<uint32_t>(slot) - 1;
}

void StringTable::Grow() {
  std::vector<uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), 0);
  const size_t mask = slots_.size() - 1;
  for (uint64_t slot : old) {
    if (slot == 0) continue;
    // The stored hash places the slot again without reading its string.
    size_t at = static_cast<uint32_t>(slot >> 32) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

uint32_t StringTable::Add(std::string_view text, bool& added) {
  if (2 * (ends_.size() + 1) > slots_.size()) Grow();
  const uint32_t hash = HashOf(text);
  // Taken only after Grow, which replaces the storage this reference points into.
  uint64_t& slot = slots_[SlotOf(text, hash)];
  added = slot == 0;
  if (!added) return static_cast<uint32_t>(slot) - 1;
  const auto number = static_cast<uint32_t>(ends_.size());
  bytes_.append(text);
  ends_.push_back(bytes_.size());
  slot = (static_cast<uint64_t>(hash) << 32) | (number + 1);
  return number;
}

}  // namespace phonedb
