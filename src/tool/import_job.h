// import: the entries of a CSV or vCard file written as F2 writes them.
#pragma once

#include <ostream>
#include <string>

#include "core/program.h"
#include "tool/command_line.h"

namespace phonedb {

// What one import did.
struct ImportSummary {
  long written = 0;
  long skipped = 0;  // a key that exists, without --replace
  long refused = 0;  // a check, a character or a length the entry cannot take
};

// Imports `text` (a vCard file when its first line is BEGIN:VCARD, CSV otherwise) into the
// open store, which must be open for writing:
// - a file the readers cannot read whole is not imported at all: every problem is reported
//   with its line (and card) and nothing is written;
// - each entry is put into the form's fields and written by WriteEntry, after the checks of
//   PackEntry (a refusal is reported with the check's text) and these of its own: a text
//   longer than its field, characters no value can hold (with --transliterate accented
//   letters become their base letters first);
// - an entry without a key gets one from its name (KeyFromName), not taken in the store;
//   a key that exists is reported and skipped unless request.replace;
// - what the file holds that no field takes is reported per entry and left out.
// Messages go to `err`, a progress bar too when `showProgress`.
ImportSummary ImportEntries(Program& program, const ToolRequest& request, const std::string& text,
                            std::ostream& err, bool showProgress);

// Reads request.input (or standard input for "-"), runs ImportEntries and writes its summary
// ("written 12, skipped 1, refused 2") to `out`. 0 when nothing was skipped or refused.
int RunImport(Program& program, const ToolRequest& request, std::ostream& out, std::ostream& err);

}  // namespace phonedb
