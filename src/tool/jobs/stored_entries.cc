#include "tool/jobs/stored_entries.h"

#include "entry/entry_image.h"
#include "entry/entry_operations.h"

namespace phonedb {

StoreStatus VisitStoredEntries(EntrySession& session,
                               const std::function<bool(const EntryFields&)>& visit) {
  if (session.store.TableDefined(session.config.tableNumber) != 0) return 0;
  EntryFields entry = BlankEntry(session.fields);
  std::string key = NullKey();
  StoreStatus status = FetchEntry(session, entry, ReadMode::kByKey, key);
  if (status == 0) {
    entry[kKeyField] = key;
    if (!visit(entry)) return 0;
  }
  if (status < 0) return status;
  for (;;) {
    status = FetchEntry(session, entry, ReadMode::kNextKey, key);
    if (status != 0) return status > 0 ? 0 : status;
    key = entry[kKeyField];
    if (!visit(entry)) return 0;
  }
}

}  // namespace phonedb
