#include "editor/entry_of_key.h"

#include "entry/entry_operations.h"
#include "form/entry_form.h"

namespace phonedb {

void ShowEntryOfKey(ScreenSession& screen, const std::string& key) {
  StoreStatus status = FetchEntry(screen.entries, screen.entry, ReadMode::kByKey, key);
  switch (EntryStatusOf(status)) {
    case EntryStatus::kDone:
      ReportStatus(screen, "Read successful");
      ShowAllFields(screen);
      break;
    case EntryStatus::kNotDone:
      ReportStatus(screen, "Read not successful");
      break;
    case EntryStatus::kSoftwareError:
      ReportStatus(screen, "READ SOFTWARE ERROR");
      break;
  }
}

}  // namespace phonedb
