#include "editor/entry_of_key.h"

#include "entry/entry_operations.h"
#include "form/entry_form.h"

namespace phonedb {

void ShowEntryOfKey(Program& program, const std::string& key) {
  StoreStatus status = FetchEntry(program, kReadByKey, key);
  if (status == StoreStatus::kOk) {
    ReportStatus(program, "Read successful");
    ShowAllFields(program);
  } else {
    ReportStatus(program, IsSoftwareError(status) ? "READ SOFTWARE ERROR" : "Read not successful");
  }
}

}  // namespace phonedb
