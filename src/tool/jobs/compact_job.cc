#include "tool/jobs/compact_job.h"

#include "entry/packed_replace.h"
#include "store/record_walk.h"

namespace phonedb {

int RunCompact(EntrySession& session, std::ostream& out, std::ostream& err) {
  RecordStore& store = session.store;
  const int table = session.config.tableNumber;
  if (!OnlyEntriesTable(session)) {
    err << kToolMessagePrefix << "the store holds tables besides the entries' one: not compacted\n";
    return kToolProblems;
  }
  int64_t entries = 0;
  StoreStatus status = WalkRecords(store, table, [&entries](std::string_view, std::string_view) {
    ++entries;
    return true;
  });
  if (IsSoftwareError(status)) {
    err << kToolMessagePrefix
        << "the store cannot be read: not compacted (phonedb-tool check tells more)\n";
    return kToolProblems;
  }
  const int64_t blocksBefore = store.BlockCount();
  status = ReplacePacked(
      session, entries,
      [&](const EntryAdder& add) {
        // The first walk found every block sound, and nothing changed the file since.
        (void)WalkRecords(store, table, [&add](std::string_view key, std::string_view record) {
          add(key, record);
          return true;
        });
      },
      nullptr);
  if (status != StoreStatus::kOk) {
    err << kToolMessagePrefix << "the store could not be compacted (status " << status << ")\n";
    return kToolProblems;
  }
  out << "compacted " << entries << (entries == 1 ? " entry" : " entries") << ": " << blocksBefore
      << " blocks, now " << store.BlockCount() << "\n";
  return kToolSuccess;
}

}  // namespace phonedb
