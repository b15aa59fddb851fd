#include "tool/jobs/stored_entries.h"

#include "entry/entry_image.h"
#include "store/record_walk.h"

namespace phonedb {

StoreStatus VisitStoredEntries(Program& program,
                               const std::function<bool(const EntryFields&)>& visit) {
  if (program.store.TableDefined(program.config.tableNumber) != StoreStatus::kOk) {
    return StoreStatus::kOk;
  }
  program.entry = BlankEntry(program.fields);
  // One read of each block of the table; the entry is decoded into program.entry in place.
  StoreStatus status =
      WalkRecords(program.store, program.config.tableNumber,
                  [&program, &visit](std::string_view key, std::string_view record) {
                    program.entry[kKeyField].assign(key);
                    program.entry[kOwnKeyField].assign(key);
                    UnpackEntry(program.entry, program.fields, record.substr(0, kEntryImageLength));
                    return visit(program.entry);
                  });
  return IsRefusal(status) ? StoreStatus::kOk : status;
}

}  // namespace phonedb
