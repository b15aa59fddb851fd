#include "record/open_session.h"

#include "record/entry_image.h"

namespace phonedb {

namespace {

// A table defined with other lengths than the configuration's would have every write put
// the entry image over its neighbours' bytes: such a store is taken as damaged.
StoreStatus CheckTableShape(Program& program, std::string* problem) {
  int table = program.config.tableNumber;
  const TableSlot& slot = program.store.Slot(table);
  if (slot.keyLength == kEntryKeyLength && slot.recordLength == program.config.recordLength)
    return 0;
  if (problem != nullptr) {
    *problem = "damaged: table " + std::to_string(table) + " has key length " +
               std::to_string(slot.keyLength) + " and record length " +
               std::to_string(slot.recordLength) + ", not " + std::to_string(kEntryKeyLength) +
               " and " + std::to_string(program.config.recordLength);
  }
  return -1;
}

}  // namespace

StoreStatus OpenSession(Program& program, std::string* problem, StoreLock lock) {
  RecordStore& store = program.store;
  int table = program.config.tableNumber;
  StoreStatus status = store.OpenStore(lock);
  if (status == 0) {
    status = store.TableDefined(table);
    if (status == 0) return CheckTableShape(program, problem);
    if (status > 0 && lock == StoreLock::kShared) return 0;
    if (status > 0) status = store.DefineTable(table, kEntryKeyLength, program.config.recordLength);
  }
  if (problem != nullptr && status != 0) {
    *problem = store.OpenProblem().empty() ? "the store answered " + std::to_string(status)
                                           : store.OpenProblem();
  }
  return status;
}

}  // namespace phonedb
