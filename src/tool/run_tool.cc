#include "tool/run_tool.h"

#include "tool/jobs/backup_job.h"
#include "tool/jobs/check_job.h"
#include "tool/jobs/compact_job.h"
#include "tool/jobs/export_job.h"
#include "tool/jobs/find_job.h"
#include "tool/jobs/import_job.h"
#include "tool/jobs/remove_job.h"
#include "tool/jobs/sync_job.h"
#include "tool/jobs/tool_session.h"

namespace phonedb {

namespace {

JobAccess AccessOf(ToolJob job) {
  return job == ToolJob::kImport || job == ToolJob::kRebuildIndex || job == ToolJob::kCompact
             ? JobAccess::kWrite
             : JobAccess::kRead;
}

int RunJob(EntrySession& session, const ToolRequest& request, std::ostream& out,
           std::ostream& err) {
  switch (request.job) {
    case ToolJob::kFind:
      return RunFind(session, request, out, err);
    case ToolJob::kShow:
      return RunShow(session, request, out, err);
    case ToolJob::kExport:
      return RunExport(session, request, out, err);
    case ToolJob::kBackup:
      return RunBackup(session, request, out, err);
    case ToolJob::kCheck:
      return RunCheck(session, out);
    case ToolJob::kRebuildIndex:
      return RunRebuildIndex(session, out, err);
    case ToolJob::kCompact:
      return RunCompact(session, out, err);
    case ToolJob::kImport:
    case ToolJob::kRemove:
    case ToolJob::kSync:
      break;  // RunTool runs them: they open the store themselves
  }
  return kToolProblems;
}

// What a job wrote on standard output must have reached it: a job whose output was lost (a
// full disk, a closed pipe) failed, whatever it found.
int CheckedOutput(int status, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return status;
  err << kToolMessagePrefix << "cannot write to standard output\n";
  return status == kToolUsage ? status : kToolProblems;
}

int RunOpenedJob(const ToolRequest& request, std::ostream& out, std::ostream& err, Clock& clock) {
  ToolSession session(request.directory, clock);
  // The import reads its file before it takes the lock and opens (or makes) the store.
  if (request.job == ToolJob::kImport) return RunImport(session, request, out, err);
  if (request.job == ToolJob::kRemove) return RunRemove(session, request, out, err);
  if (request.job == ToolJob::kSync) return RunSync(session, request, out, err);
  const JobAccess access = AccessOf(request.job);
  CheckResult<> opened =
      session.Open(access, access == JobAccess::kWrite ? request.waitSeconds : 0);
  if (!opened.Passed()) {
    err << kToolMessagePrefix << opened.Reason() << "\n";
    return kToolProblems;
  }
  if (std::string notice = session.RecoveryNotice(); !notice.empty()) {
    err << kToolMessagePrefix << notice << "\n";
  }
  return RunJob(session.entries(), request, out, err);
}

}  // namespace

int RunTool(const ToolRequest& request, std::ostream& out, std::ostream& err, Clock& clock) {
  return CheckedOutput(RunOpenedJob(request, out, err, clock), out, err);
}

int RunToolCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                       std::ostream& err, Clock& clock) {
  std::vector<const char*> argv = {"phonedb-tool"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  ParsedCommandLine parsed =
      ParseToolCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
  if (!parsed.request) return parsed.exitStatus;
  return RunTool(*parsed.request, out, err, clock);
}

}  // namespace phonedb
