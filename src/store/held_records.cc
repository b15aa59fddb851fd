#include "store/held_records.h"

#include <algorithm>

namespace phonedb {

void HeldRecords::Hold(int64_t index, const Bytes& bytes) {
  auto at = static_cast<size_t>(index);
  if (at >= slotOf_.size()) slotOf_.resize(at + 1, 0);
  uint32_t& slot = slotOf_[at];
  if (slot != 0) {
    bytes_[slot - 1] = bytes;
    return;
  }
  bytes_.push_back(bytes);
  indices_.push_back(index);
  slot = static_cast<uint32_t>(bytes_.size());
}

const unsigned char* HeldRecords::Find(int64_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= slotOf_.size()) return nullptr;
  uint32_t slot = slotOf_[static_cast<size_t>(index)];
  return slot == 0 ? nullptr : bytes_[slot - 1].data();
}

// The last slot moves into the one given up, so the slots stay packed.
void HeldRecords::Release(int64_t index) {
  if (Find(index) == nullptr) return;
  uint32_t slot = slotOf_[static_cast<size_t>(index)];
  slotOf_[static_cast<size_t>(index)] = 0;
  size_t last = bytes_.size() - 1;
  if (slot - 1 != last) {
    bytes_[slot - 1] = bytes_[last];
    indices_[slot - 1] = indices_[last];
    slotOf_[static_cast<size_t>(indices_[last])] = slot;
  }
  bytes_.pop_back();
  indices_.pop_back();
}

void HeldRecords::ReleaseFrom(int64_t index) {
  std::vector<int64_t> past;
  for (int64_t held : indices_) {
    if (held >= index) past.push_back(held);
  }
  for (int64_t held : past) Release(held);
}

void HeldRecords::Clear() {
  for (int64_t held : indices_) slotOf_[static_cast<size_t>(held)] = 0;
  bytes_.clear();
  indices_.clear();
}

void HeldRecords::VisitRuns(size_t longest, const RunVisit& visit) const {
  std::vector<int64_t> order = indices_;
  std::sort(order.begin(), order.end());
  std::vector<const unsigned char*> run;
  int64_t first = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    if (run.empty()) first = order[i];
    run.push_back(Find(order[i]));
    bool ends = i + 1 == order.size() || order[i + 1] != order[i] + 1 || run.size() >= longest;
    if (ends) {
      visit(first, run);
      run.clear();
    }
  }
}

}  // namespace phonedb
