#include "tool/jobs/remove_job.h"

#include <sys/stat.h>

#include "core/text_rules.h"
#include "entry/entry_image.h"
#include "entry/entry_operations.h"

namespace phonedb {

StoreStatus RemoveStoredEntry(Program& program, const std::string& key) {
  program.entry = BlankEntry(program.fields);
  program.entry[kKeyField] = FitToWidth(key, program.fields[kKeyField].width);
  StoreStatus status = LookUpEntry(program);
  if (status != StoreStatus::kOk) return status;
  return PurgeEntry(program);
}

int RunRemove(ToolSession& session, const ToolRequest& request, std::ostream& out,
              std::ostream& err) {
  // Removing from a directory without a store leaves it as it was: there is nothing to purge.
  struct stat info;
  std::string problem;
  if (::stat(session.program().PathOf("database").c_str(), &info) != 0 || info.st_size == 0) {
    problem = "no database in " + request.directory;
  } else {
    problem = session.Open(JobAccess::kWrite);
  }
  if (!problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolProblems;
  }
  int exitStatus = kToolSuccess;
  for (const std::string& key : request.keys) {
    const std::string shown = TrimBlanks(EntryKey(key));
    StoreStatus status = RemoveStoredEntry(session.program(), key);
    if (status == StoreStatus::kOk) {
      out << "removed " << shown << "\n";
      continue;
    }
    exitStatus = kToolProblems;
    if (IsRefusal(status)) {
      err << kToolMessagePrefix << "no entry with the key " << shown << "\n";
    } else {
      err << kToolMessagePrefix << "the store cannot purge " << shown << " (status " << status
          << "): run phonedb-tool check\n";
    }
  }
  return exitStatus;
}

}  // namespace phonedb
