#include "tool/jobs/stored_entries.h"

#include "entry/entry_image.h"
#include "entry/entry_operations.h"

namespace phonedb {

StoreStatus VisitStoredEntries(Program& program,
                               const std::function<bool(const EntryFields&)>& visit) {
  if (program.store.TableDefined(program.config.tableNumber) != 0) return 0;
  program.entry = BlankEntry(program.fields);
  std::string key = NullKey();
  StoreStatus status = FetchEntry(program, kReadByKey, key);
  if (status == 0) {
    program.entry[kKeyField] = key;
    if (!visit(program.entry)) return 0;
  }
  if (status < 0) return status;
  for (;;) {
    status = FetchEntry(program, kReadNextKey, key);
    if (status != 0) return status > 0 ? 0 : status;
    key = program.entry[kKeyField];
    if (!visit(program.entry)) return 0;
  }
}

}  // namespace phonedb
