#include "editor/entry_of_key.h"

#include "entry/entry_operations.h"
#include "form/entry_form.h"

namespace phonedb {

void ShowEntryOfKey(Program& program, const std::string& key) {
  StoreStatus status = FetchEntry(program, kReadByKey, key);
  if (status == 0) {
    ReportStatus(program, "Read successful");
    ShowAllFields(program);
  } else {
    ReportStatus(program, status < 0 ? "READ SOFTWARE ERROR" : "Read not successful");
  }
}

}  // namespace phonedb
