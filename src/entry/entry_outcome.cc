#include "entry/entry_outcome.h"

namespace phonedb {

EntryStatus EntryStatusOf(StoreStatus status) {
  if (status == 0) return EntryStatus::kDone;
  return status > 0 ? EntryStatus::kNotDone : EntryStatus::kSoftwareError;
}

}  // namespace phonedb
