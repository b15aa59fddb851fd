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

bool OnlyEntriesTable(const Program& program) {
  for (int table = 1; table <= RecordStore::kTableLimit; ++table) {
    if (table != program.config.tableNumber && program.store.DescribeTable(table).root != 0) {
      return false;
    }
  }
  return true;
}

StoreStatus ReplacePacked(Program& program, int64_t count, const PackedEntries& entries,
                          const std::vector<IndexRecord>* indexRecords) {
  RecordStore& store = program.store;
  if (store.ChangeOpen()) return StoreStatus::kDamaged;
  if (!OnlyEntriesTable(program)) return StoreStatus::kNotFound;
  const int table = program.config.tableNumber;
  {
    PackedBuild build(store.BuildPath());
    StoreStatus status =
        build.BeginTable(table, kEntryKeyLength, program.config.recordLength, count);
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
  if (indexRecords != nullptr) program.index.StageRecords(*indexRecords);
  StoreStatus status = store.TakeBuiltFile();
  if (status != StoreStatus::kOk) {
    program.index.DropStaged();
    if (::unlink(store.BuildPath().c_str()) != 0)
      FatalSystemError("cannot delete", store.BuildPath());
    return status;
  }
  if (indexRecords != nullptr) program.index.CommitStaged();
  return StoreStatus::kOk;
}

void FinishStoppedReplace(Program& program) {
  const std::string built = program.store.BuildPath();
  if (Exists(built)) {
    program.index.DropStaged();
    if (::unlink(built.c_str()) != 0 && errno != ENOENT) FatalSystemError("cannot delete", built);
  } else if (program.index.StagedPresent()) {
    program.index.CommitStaged();
  }
}

bool StoppedReplacePending(const Program& program) {
  return !Exists(program.store.BuildPath()) && program.index.StagedPresent();
}

}  // namespace phonedb
