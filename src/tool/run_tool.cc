#include "tool/run_tool.h"

namespace phonedb {

namespace {

const char* JobName(ToolJob job) {
  switch (job) {
    case ToolJob::kCheck:
      return "check";
    case ToolJob::kRebuildIndex:
      return "rebuild-index";
    case ToolJob::kFind:
      return "find";
    case ToolJob::kShow:
      return "show";
    case ToolJob::kExport:
      return "export";
    case ToolJob::kImport:
      return "import";
    case ToolJob::kBackup:
      return "backup";
  }
  return "?";
}

}  // namespace

int RunTool(const ToolRequest& request, std::ostream& /*out*/, std::ostream& err) {
  // The jobs are bound to the entries in the next step of the tool's building.
  err << kToolMessagePrefix << JobName(request.job) << ": not built yet\n";
  return kToolProblems;
}

}  // namespace phonedb
