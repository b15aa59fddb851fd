#include "entry/entry_outcome.h"

namespace phonedb {

EntryStatus EntryStatusOf(StoreStatus status) {
  if (status == StoreStatus::kOk) return EntryStatus::kDone;
  return IsRefusal(status) ? EntryStatus::kNotDone : EntryStatus::kSoftwareError;
}

}  // namespace phonedb
