#include "tool/jobs/check_job.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <tuple>

#include "entry/index_check.h"
#include "entry/index_rebuild.h"
#include "phoneindex/index_file_check.h"
#include "platform/replace_file.h"
#include "store/store_checker.h"
#include "tool/formats/import_keys.h"
#include "tool/jobs/sync_state.h"

namespace phonedb {

namespace {

// How many problems the report's lines stand for: one each, but a line of the form
// "... and 412 more lines that end with LF alone" (ProblemList's count of the problems of a
// kind that were not written out) for that many.
size_t ProblemCount(const std::vector<std::string>& lines) {
  constexpr std::string_view kMore = "... and ";
  size_t count = 0;
  for (const std::string& line : lines) {
    size_t more = 0;
    if (line.rfind(kMore, 0) == 0) more = std::strtoul(line.c_str() + kMore.size(), nullptr, 10);
    count += more > 0 ? more : 1;
  }
  return count;
}

// The problems of import-keys.txt, each named after it; none when there is no such file.
void CheckImportKeys(const EntrySession& session, std::vector<std::string>& problems) {
  const std::string path = session.PathOf(kImportKeysFile);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return;
  std::string text;
  std::string problem = ReadWholeFile(path, text);
  if (!problem.empty()) {
    problems.push_back(problem);
    return;
  }
  std::vector<std::string> found;
  ImportKeys::Parse(text, found);
  for (const std::string& line : found)
    problems.push_back(std::string(kImportKeysFile) + ": " + line);
}

}  // namespace

int RunCheck(EntrySession& session, std::ostream& out) {
  const int table = session.config.tableNumber;
  std::vector<std::string> problems;
  StoreCheckReport store;
  if (session.store.TableDefined(table) == StoreStatus::kOk) {
    store = CheckTable(session.store, table);
    problems = store.problems;
  } else {
    problems.push_back("the store holds no table of entries (table " + std::to_string(table) + ")");
  }
  const size_t indexLines = CheckIndexFile(session.index).lines.size();
  if (session.store.TableDefined(table) == StoreStatus::kOk) {
    // Entries that cannot be read are one of the problems the check appends.
    std::ignore = CheckIndex(session.store, session.index, table, problems);
  }
  CheckImportKeys(session, problems);
  SyncState state;
  for (std::string& problem : ReadSyncState(session.PathOf(kSyncStateFile), state)) {
    problems.push_back(std::move(problem));
  }
  for (const std::string& problem : problems) out << problem << "\n";
  out << "entries " << store.entries << ", blocks " << session.store.BlockCount()
      << ", free blocks " << store.freeBlocks << ", index lines " << indexLines << ", problems "
      << ProblemCount(problems) << "\n";
  return problems.empty() ? kToolSuccess : kToolProblems;
}

int RunRebuildIndex(EntrySession& session, std::ostream& out, std::ostream& err) {
  if (RebuildIndex(session.store, session.index, session.config.tableNumber) != StoreStatus::kOk) {
    err << kToolMessagePrefix
        << "the entries cannot be read, so the index was left as it was: run phonedb-tool "
           "check\n";
    return kToolProblems;
  }
  out << "phno2key.txt rebuilt: " << CheckIndexFile(session.index).lines.size() << " lines\n";
  return kToolSuccess;
}

}  // namespace phonedb
