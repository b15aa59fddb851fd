// export: every stored entry in key order, as CSV, vCard 3.0 or the printed listing.
#pragma once

#include <ostream>
#include <string>

#include "entry/entry_session.h"
#include "tool/command_line.h"

namespace phonedb {

// The listing of one entry as the printer gets it (output/listing.h's BuildListing), as UTF-8
// lines ended by LF: "CAPTION = value" per field that is not blank, then an empty line.
std::string ListingText(const FieldTable& fields, const EntryFields& entry);

// Writes the entries of the open store in `format` ("csv", "vcard" or "text") to `output`
// (through a temporary file and a rename) or, when it is empty, to `out`. Answers the exit
// status; problems go to `err`.
[[nodiscard]] int RunExport(EntrySession& session, const ToolRequest& request, std::ostream& out,
                            std::ostream& err);

}  // namespace phonedb
