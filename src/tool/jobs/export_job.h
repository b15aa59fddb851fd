// export: every stored entry in key order, as CSV, vCard 3.0 or the printed listing.
#pragma once

#include <ostream>
#include <string>

#include "entry/entry_session.h"
#include "tool/command_line.h"

namespace phonedb {

// Writes the entries of the open store in the request's format (tool/formats/export_format.h) to
// `output` (through a temporary file and a rename) or, when it is empty, to `out`. Answers the exit
// status; problems go to `err`.
[[nodiscard]] int RunExport(EntrySession& session, const ToolRequest& request, std::ostream& out,
                            std::ostream& err);

}  // namespace phonedb
