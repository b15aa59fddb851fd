#include "tool/jobs/export_job.h"

#include "entry/stored_entries.h"
#include "platform/replace_file.h"
#include "tool/formats/export_format.h"

namespace phonedb {

int RunExport(EntrySession& session, const ToolRequest& request, std::ostream& out,
              std::ostream& err) {
  const ExportFormatRow& format = ExportFormatOf(request.format);
  std::string bytes = format.head(session.fields);
  StoredWalkEnd walk = VisitStoredEntries(session, [&](const EntryFields& entry) {
    bytes += format.entry(session.fields, entry);
    return true;
  });
  if (walk.status != StoreStatus::kOk) {
    err << kToolMessagePrefix << "the store cannot be read (status " << walk.status
        << "): run phonedb-tool check\n";
    return kToolProblems;
  }
  // Whether standard output took the bytes is checked once the job is done (RunTool).
  if (request.output.empty()) {
    out << bytes;
    return kToolSuccess;
  }
  std::string problem = ReplaceFile(request.output, bytes);
  if (!problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolProblems;
  }
  return kToolSuccess;
}

}  // namespace phonedb
