#include "entry/change_group.h"

#include "platform/fatal.h"

namespace phonedb {

ChangeGroup::ChangeGroup(RecordStore& store, PhoneIndex& index, int groupSize, double groupSeconds)
    : store_(store), index_(index), groupSize_(groupSize), groupTime_(groupSeconds) {
  Begin();
}

ChangeGroup::~ChangeGroup() {
  End();
}

void ChangeGroup::Begin() {
  if (store_.BeginChange() != StoreStatus::kOk)
    FatalError("store: a group of entry changes cannot begin");
  index_.HoldFlushes();
  open_ = true;
  entries_ = 0;
  began_ = std::chrono::steady_clock::now();
}

void ChangeGroup::Counted() {
  if (!open_) return;
  ++entries_;
  if (entries_ < groupSize_ && std::chrono::steady_clock::now() - began_ < groupTime_) return;
  End();
  Begin();
}

// The index reaches the device before the store's change is confirmed, as in a single change.
void ChangeGroup::End() {
  if (!open_) return;
  open_ = false;
  index_.FlushHeld();
  if (store_.CommitChange() != StoreStatus::kOk)
    FatalError("store: a group of entry changes cannot end");
  ++groups_;
}

}  // namespace phonedb
