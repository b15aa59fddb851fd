#include "tool/jobs/stored_entries.h"

#include "entry/entries_in_key_order.h"

namespace phonedb {

StoreStatus VisitStoredEntries(Program& program,
                               const std::function<bool(const EntryFields&)>& visit) {
  const int table = program.config.tableNumber;
  if (program.store.TableDefined(table) != StoreStatus::kOk) return StoreStatus::kOk;
  return VisitEntriesInKeyOrder(program.store, table, program.fields, std::nullopt,
                                [&](const std::string&, const EntryFields& entry) {
                                  program.entry = entry;
                                  return visit(program.entry);
                                });
}

}  // namespace phonedb
