#include "entry/packed_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "entry/entry_image.h"
#include "platform/fatal.h"
#include "store/packed_build.h"

namespace phonedb {

namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

bool OnlyEntriesTable(const EntrySession& session) {
  for (int table = 1; table <= RecordStore::kTableLimit; ++table) {
    if (table != session.config.tableNumber && session.store.DescribeTable(table).root != 0) {
      return false;
    }
  }
  return true;
}

StoreStatus ReplacePacked(EntrySession& session, int64_t count, const PackedEntries& entries,
                          const PackedIndex& indexRecords) {
  RecordStore& store = session.store;
  if (store.ChangeOpen()) return StoreStatus::kDamaged;
  if (!OnlyEntriesTable(session)) return StoreStatus::kNotFound;
  const int table = session.config.tableNumber;
  {
    PackedBuild build(store.BuildPath());
    StoreStatus status =
        build.BeginTable(table, kEntryKeyLength, session.config.recordLength, count);
    if (status != StoreStatus::kOk) {
      build.Finish(false);
      if (::unlink(store.BuildPath().c_str()) != 0)
        FatalSystemError("cannot delete", store.BuildPath());
      return status;
    }
    entries([&build](std::string_view key, std::string_view record) { build.Add(key, record); });
    build.EndTable();
    build.Finish(store.SyncsChanges());
  }
  if (indexRecords) session.index.StageRecords(indexRecords());
  StoreStatus status = store.TakeBuiltFile();
  if (status != StoreStatus::kOk) {
    session.index.DropStaged();
    if (::unlink(store.BuildPath().c_str()) != 0)
      FatalSystemError("cannot delete", store.BuildPath());
    return status;
  }
  if (indexRecords) session.index.CommitStaged();
  return StoreStatus::kOk;
}

void FinishStoppedReplace(EntrySession& session) {
  const std::string built = session.store.BuildPath();
  if (Exists(built)) {
    session.index.DropStaged();
    if (::unlink(built.c_str()) != 0 && errno != ENOENT) FatalSystemError("cannot delete", built);
  } else if (session.index.StagedPresent()) {
    session.index.CommitStaged();
  }
}

bool StoppedReplacePending(const EntrySession& session) {
  return !Exists(session.store.BuildPath()) && session.index.StagedPresent();
}

}  // namespace phonedb
