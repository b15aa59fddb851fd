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
  long updated = 0;  // replaced a stored entry: --replace, or a card imported before
  long skipped = 0;  // a key that exists, without --replace
  long refused = 0;  // with --strict a change the entry needs; a check of the write
};

// The entries of an imported file's `text`: a vCard file when its first line is BEGIN:VCARD,
// CSV otherwise (csv_entries.h, csv_contacts.h, vcard_entries.h). `errors` holds each problem
// of the file's structure that keeps it from being read whole, with its line (and card).
struct ImportFile {
  std::vector<IncomingEntry> entries;
  std::vector<std::string> errors;
};
ImportFile ReadImportFile(const std::string& text, const FieldTable& fields);

// Writes the entries of `file` (read without errors) into the store, which must be open for
// writing:
// - each entry is fitted into the fields (fit_entry.h: cut, transliterated, numbers and what
//   has no field put into MISC, each change reported; with request.strict refused instead),
//   then checked by PackEntry (a refusal is reported with the check's text) and stored as
//   WriteEntry stores it, all of them in one change of the store (BulkWrite: into a store
//   without entries, or one that fills up, a packed store built beside it), the index
//   written once;
// - an entry with a key that exists is reported and skipped unless request.replace, which
//   makes it an update;
// - an entry without a key goes to the key import-keys.txt (import_keys.h) gives its UID or
//   its names and first number, as an update when that entry is stored; otherwise it gets a
//   key from its name (NameKeys), not taken in the store, which import-keys.txt keeps.
//   The file is written whole before the import's change ends (a file that cannot be written
//   then ends the job as a failing store write does, the change undone at the next opening);
// - what the file holds that no field takes is reported per entry and left out.
// - a full store (not even a packed one holds the entries) stops the import with one
//   message and the count of what was not written;
// - the store is asked of each key by one descent that checks the nodes on its way
//   (FindStoredKey), not read whole: damage met on the way (or by a write) stops the import,
//   which then keeps nothing (the change undone, import-keys.txt not written) and counts every
//   entry refused.
// Messages go to `err`, a progress bar too when `showProgress`. Answers nothing, with
// nothing written, when import-keys.txt cannot be read.
[[nodiscard]] std::optional<ImportSummary> ImportEntries(EntrySession& session,
                                                         const ToolRequest& request,
                                                         const ImportFile& file, std::ostream& err,
                                                         bool showProgress);

// ImportEntries over `total` entries that `source` gives one at a time, each to `take`, in
// file order; `take` may be called with entries after the store has stopped taking them.
using EntryTaker = std::function<void(const IncomingEntry& entry)>;
using EntrySource = std::function<void(const EntryTaker& take)>;
[[nodiscard]] std::optional<ImportSummary> ImportEntriesFrom(EntrySession& session,
                                                             const ToolRequest& request, long total,
                                                             const EntrySource& source,
                                                             std::ostream& err, bool showProgress);

// One entry written with the checks and messages of ImportEntries (naming request.input), but
// through WriteEntry, in a change of its own: for a job that writes entries one by one among
// other changes. An entry without a key gets one from its name (KeyFromName), not one of
// `keys`; import-keys.txt is neither read nor written (the caller pairs its cards with their
// entries itself). `keys` holds every stored key and gets the key written; `summary` counts
// the entry. Answers the key it was written under, or nothing when it was
// skipped or refused.
[[nodiscard]] std::optional<std::string> ImportEntry(EntrySession& session,
                                                     const ToolRequest& request,
                                                     const IncomingEntry& incoming,
                                                     std::set<std::string>& keys,
                                                     ImportSummary& summary, std::ostream& err);

// Reads request.input (or standard input for "-"), a slice of entries at a time, once for its
// problems and once for its entries. A file that cannot be read whole is reported and nothing
// is written, the store not even opened; otherwise opens the session's store for writing,
// runs ImportEntriesFrom and writes its summary ("written 12, updated 3,
// skipped 1, refused 2") to `out`. 0 when nothing was skipped or refused (cuts and values
// left out are reported but are no failure).
[[nodiscard]] int RunImport(ToolSession& session, const ToolRequest& request, std::ostream& out,
                            std::ostream& err);

}  // namespace phonedb
