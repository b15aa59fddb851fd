#include "tool/jobs/stored_entries.h"

#include "entry/entry_image.h"
#include "entry/entry_operations.h"

namespace phonedb {

StoreStatus VisitStoredEntries(Program& program,
                               const std::function<bool(const EntryFields&)>& visit) {
  if (program.store.TableDefined(program.config.tableNumber) != StoreStatus::kOk)
    return StoreStatus::kOk;
  program.entry = BlankEntry(program.fields);
  std::string key = NullKey();
  StoreStatus status = FetchEntry(program, kReadByKey, key);
  if (status == StoreStatus::kOk) {
    program.entry[kKeyField] = key;
    if (!visit(program.entry)) return StoreStatus::kOk;
  }
  if (IsSoftwareError(status)) return status;
  for (;;) {
    status = FetchEntry(program, kReadNextKey, key);
    if (status != StoreStatus::kOk) return IsRefusal(status) ? StoreStatus::kOk : status;
    key = program.entry[kKeyField];
    if (!visit(program.entry)) return StoreStatus::kOk;
  }
}

}  // namespace phonedb
