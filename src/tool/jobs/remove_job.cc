#include "tool/jobs/remove_job.h"

#include <sys/stat.h>

#include "entry/entry_image.h"
#include "entry/entry_operations.h"
#include "entry/text_rules.h"

namespace phonedb {

EntryStatus RemoveStoredEntry(EntrySession& session, const std::string& key) {
  EntryFields entry = BlankEntry(session.fields);
  entry[kKeyField] = FitToWidth(key, session.fields[kKeyField].width);
  EntryStatus status = LookUpEntry(session, entry);
  if (status != EntryStatus::kDone) return status;
  return PurgeEntry(session, entry);
}

int RunRemove(ToolSession& session, const ToolRequest& request, std::ostream& out,
              std::ostream& err) {
  // Removing from a directory without a store leaves it as it was: there is nothing to purge.
  struct stat info;
  std::string problem;
  if (::stat(session.entries().PathOf("database").c_str(), &info) != 0 || info.st_size == 0) {
    problem = "no database in " + request.directory;
  } else if (CheckResult<> opened = session.Open(JobAccess::kWrite, request.waitSeconds);
             !opened.Passed()) {
    problem = opened.Reason();
  }
  if (!problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolProblems;
  }
  if (std::string notice = session.RecoveryNotice(); !notice.empty()) {
    err << kToolMessagePrefix << notice << "\n";
  }
  int exitStatus = kToolSuccess;
  for (const std::string& key : request.keys) {
    const std::string shown = TrimBlanks(EntryKey(key));
    EntryStatus status = RemoveStoredEntry(session.entries(), key);
    if (status == EntryStatus::kDone) {
      out << "removed " << shown << "\n";
      continue;
    }
    exitStatus = kToolProblems;
    if (status == EntryStatus::kNotDone) {
      err << kToolMessagePrefix << "no entry with the key " << shown << "\n";
    } else {
      err << kToolMessagePrefix << "the store cannot purge " << shown
          << ": run phonedb-tool check\n";
    }
  }
  return exitStatus;
}

}  // namespace phonedb
