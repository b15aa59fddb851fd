// import: the entries of a CSV or vCard file written as F2 writes them.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "entry/entry_session.h"
#include "tool/command_line.h"
#include "tool/formats/incoming_entry.h"
#include "tool/jobs/tool_session.h"

namespace phonedb {

// What one import did.
struct ImportSummary {
  long written = 0;
  long skipped = 0;  // a key that exists, without --replace
  long refused = 0;  // a check, a character or a length the entry cannot take
};

// The entries of an imported file's `text`: a vCard file when its first line is BEGIN:VCARD,
// CSV otherwise (csv_entries.h, vcard_entries.h). `errors` holds each problem that keeps the
// file from being read whole, with its line (and card).
struct ImportFile {
  std::vector<IncomingEntry> entries;
  std::vector<std::string> errors;
};
ImportFile ReadImportFile(const std::string& text, const FieldTable& fields);

// Writes the entries of `file` (read without errors) into the store, which must be open for
// writing:
// - each entry is put into the form's fields and written by WriteEntry, after the checks of
//   PackEntry (a refusal is reported with the check's text) and these of its own: a text
//   longer than its field, characters no value can hold (with --transliterate accented
//   letters become their base letters first);
// - an entry without a key gets one from its name (KeyFromName), not taken in the store;
//   a key that exists is reported and skipped unless request.replace;
// - what the file holds that no field takes is reported per entry and left out.
// Messages go to `err`, a progress bar too when `showProgress`.
[[nodiscard]] ImportSummary ImportEntries(EntrySession& session, const ToolRequest& request,
                                          const ImportFile& file, std::ostream& err,
                                          bool showProgress);

// ImportEntries over `total` entries that `source` gives one at a time, each to `take`, in
// file order; `take` may be called with entries after the store has stopped taking them.
using EntryTaker = std::function<void(const IncomingEntry& entry)>;
using EntrySource = std::function<void(const EntryTaker& take)>;
[[nodiscard]] ImportSummary ImportEntriesFrom(EntrySession& session, const ToolRequest& request,
                                              long total, const EntrySource& source,
                                              std::ostream& err, bool showProgress);

// The key of every stored entry, as ImportEntry keeps them.
[[nodiscard]] std::set<std::string> StoredKeys(EntrySession& session);

// One entry written with the checks and messages of ImportEntries (naming request.input), but
// through WriteEntry, in a change of its own: for a job that writes entries one by one among
// other changes. `keys` holds every stored key (StoredKeys) and gets the key written;
// `summary` counts the entry. Answers the key it was written under, or nothing when it was
// skipped or refused.
[[nodiscard]] std::optional<std::string> ImportEntry(EntrySession& session,
                                                     const ToolRequest& request,
                                                     const IncomingEntry& incoming,
                                                     std::set<std::string>& keys,
                                                     ImportSummary& summary, std::ostream& err);

// Reads request.input (or standard input for "-"). A file that cannot be read whole is
// reported and nothing is written, the store not even opened; otherwise opens the session's
// store for writing, runs ImportEntries and writes its summary ("written 12, skipped 1,
// refused 2") to `out`. 0 when nothing was skipped or refused.
[[nodiscard]] int RunImport(ToolSession& session, const ToolRequest& request, std::ostream& out,
                            std::ostream& err);

}  // namespace phonedb
