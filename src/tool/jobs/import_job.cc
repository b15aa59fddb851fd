#include "tool/jobs/import_job.h"

#include <sys/stat.h>

#include <optional>
#include <set>
#include <tuple>

#include "entry/change_group.h"
#include "entry/entry_image.h"
#include "entry/pack_entry.h"
#include "entry/stored_entries.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"
#include "platform/form_text.h"
#include "platform/replace_file.h"
#include "platform/utf8.h"
#include "tool/formats/csv.h"
#include "tool/formats/csv_entries.h"
#include "tool/formats/fit_entry.h"
#include "tool/formats/import_keys.h"
#include "tool/formats/key_from_name.h"
#include "tool/formats/vcard.h"
#include "tool/formats/vcard_entries.h"
#include "tool/jobs/progress_bar.h"

namespace phonedb {

namespace {

// A file is a vCard file when its first text, after a byte order mark and blank lines, is
// BEGIN:VCARD.
bool IsVCardFile(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  std::string head = UpperCased(text.substr(start, 11));
  return head == "BEGIN:VCARD";
}

}  // namespace

ImportFile ReadImportFile(const std::string& text, const FieldTable& fields) {
  ImportFile read;
  if (IsVCardFile(text)) {
    VCardFile file = ReadVCards(text);
    for (const VCardError& error : file.errors) {
      read.errors.push_back((error.card > 0 ? "card " + std::to_string(error.card) + " (line " +
                                                  std::to_string(error.line) + ")"
                                            : "line " + std::to_string(error.line)) +
                            ": " + error.message);
    }
    for (const VCard& card : file.cards)
      read.entries.push_back(EntryOfCard(card, fields.rows.size()));
    return read;
  }
  CsvEntries csv = EntriesOfCsv(ReadCsv(text), fields);
  for (const CsvError& error : csv.errors) {
    read.errors.push_back("line " + std::to_string(error.line) + ": " + error.message);
  }
  read.entries = std::move(csv.entries);
  return read;
}

namespace {

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::string Listed(const std::vector<std::string>& items) {
  std::string listed;
  for (const std::string& item : items) listed += (listed.empty() ? "" : ", ") + item;
  return listed;
}

// An entry fitted, checked and given its key, waiting to be written.
struct PreparedEntry {
  const IncomingEntry* incoming = nullptr;
  EntryFields entry;
  std::optional<EntryCheck> warning;  // the write's warning about the street type
  bool updates = false;               // replaces a stored entry
};

class Importer {
 public:
  Importer(EntrySession& session, const ToolRequest& request, ImportKeys& importKeys,
           std::ostream& err, bool showProgress, long total)
      : session_(session),
        request_(request),
        importKeys_(importKeys),
        err_(err),
        bar_(err, showProgress, total) {
    // The stored keys once, so that finding out whether a key is taken costs no reading of
    // the store per entry.
    // A store that cannot be read all through fails the writes that follow; the keys read up
    // to there are what the check of a taken key can have.
    std::ignore = WalkStoredRecords(session.store, session.config.tableNumber,
                                    [this](const std::string& key, const std::string& /*record*/) {
                                      stored_.insert(key);
                                      return true;
                                    });
    for (const auto& [identity, mapped] : importKeys.keys()) reserved_.insert(mapped);
  }

  // Fits and checks `incoming` and picks its key; reports what it changed. Answers nothing
  // when the entry is refused or skipped.
  std::optional<PreparedEntry> Prepare(const IncomingEntry& incoming) {
    FittedEntry fitted = FitEntry(incoming, session_.fields, request_.strict);
    for (const std::string& report : fitted.reports) Say(incoming, report);
    if (!fitted.refusals.empty()) {
      Refuse(incoming, Listed(fitted.refusals));
      return std::nullopt;
    }
    PreparedEntry prepared;
    prepared.incoming = &incoming;
    prepared.entry = std::move(fitted.entry);
    EntryFields& entry = prepared.entry;
    std::string key = EntryKey(entry[kKeyField]);
    if (TrimBlanks(key).empty()) {
      key = KeyOfCard(incoming);
    } else if (Exists(key) && !request_.replace) {
      Say(incoming,
          "skipped: an entry with the key " + TrimBlanks(key) + " exists (--replace replaces it)");
      ++summary.skipped;
      return std::nullopt;
    }
    entry[kKeyField] = key;
    // The checks of the write, read as text before anything is written.
    EntryFields checked = entry;
    PackedEntry packed;
    if (CheckResult<EntryCheck> check = PackEntry(checked, session_.fields, packed);
        !check.Passed()) {
      Refuse(incoming, check.Reason().text);
      return std::nullopt;
    }
    prepared.warning = packed.warning;
    prepared.updates = Exists(key);
    planned_.insert(key);
    return prepared;
  }

  void Write(PreparedEntry& prepared) {
    const IncomingEntry& incoming = *prepared.incoming;
    EntryOutcome written = WriteEntry(session_, prepared.entry);
    if (written.status != EntryStatus::kDone) {
      Refuse(incoming, "the store did not take it (status " +
                           std::to_string(StatusNumber(written.storeAnswer)) + ")");
      return;
    }
    if (prepared.warning) {
      Say(incoming, "written without its street type: " + prepared.warning->text);
    }
    if (prepared.updates) {
      ++summary.updated;
    } else {
      ++summary.written;
    }
    stored_.insert(EntryKey(prepared.entry[kKeyField]));
  }

  void Progress(long done) { bar_.Update(done); }
  void Finish() { bar_.Finish(); }
  void Problem(const std::string& message) {
    bar_.Finish();
    err_ << kToolMessagePrefix << ShownText(Source() + message) << "\n";
  }

  ImportSummary summary;

 private:
  // Whether the store holds the key or an entry of this import goes to it.
  bool Exists(const std::string& key) const {
    return stored_.count(key) > 0 || planned_.count(key) > 0;
  }
  // Whether a new key from a name cannot be this one: it exists, or import-keys.txt keeps it
  // for a card (whose entry may have been purged since).
  bool Taken(const std::string& key) const { return Exists(key) || reserved_.count(key) > 0; }

  // The key of a card without one: the key an earlier import gave it, or a new one from its
  // name, remembered for the next import.
  std::string KeyOfCard(const IncomingEntry& incoming) {
    const std::string identity = ImportIdentity(incoming);
    if (!identity.empty()) {
      if (std::optional<std::string> known = importKeys_.Find(identity)) return *known;
    }
    std::string key = KeyFromName(incoming.texts[kLastNameField], incoming.texts[kFirstNameField],
                                  [this](const std::string& k) { return Taken(k); });
    if (!identity.empty()) importKeys_.Set(identity, key);
    return key;
  }

  std::string Source() const { return (request_.input == "-" ? "stdin" : request_.input) + ": "; }
  void Say(const IncomingEntry& incoming, const std::string& message) {
    Problem(incoming.where + ": " + message);
  }
  void Refuse(const IncomingEntry& incoming, const std::string& why) {
    Say(incoming, "refused: " + why);
    ++summary.refused;
  }

  EntrySession& session_;
  const ToolRequest& request_;
  ImportKeys& importKeys_;
  std::ostream& err_;
  ProgressBar bar_;
  std::set<std::string> stored_;    // every key the store holds
  std::set<std::string> planned_;   // every key this import writes
  std::set<std::string> reserved_;  // every key import-keys.txt keeps
};

}  // namespace

std::optional<ImportSummary> ImportEntries(EntrySession& session, const ToolRequest& request,
                                           const ImportFile& file, std::ostream& err,
                                           bool showProgress) {
  const std::string keysPath = session.PathOf(kImportKeysFile);
  std::string keysText;
  std::vector<std::string> keysProblems;
  if (FileExists(keysPath)) {
    std::string problem = ReadWholeFile(keysPath, keysText);
    if (!problem.empty()) {
      err << kToolMessagePrefix << problem << "\n";
      return std::nullopt;
    }
  }
  ImportKeys importKeys = ImportKeys::Parse(keysText, keysProblems);
  for (const std::string& problem : keysProblems) {
    err << kToolMessagePrefix << kImportKeysFile << ": " << problem << " (the line is not used)\n";
  }
  const std::string keysBefore = importKeys.Text();

  Importer importer(session, request, importKeys, err, showProgress,
                    static_cast<long>(file.entries.size()));
  std::vector<PreparedEntry> prepared;
  for (const IncomingEntry& incoming : file.entries) {
    if (std::optional<PreparedEntry> entry = importer.Prepare(incoming)) {
      prepared.push_back(std::move(*entry));
    }
  }
  // The keys go to the file before the entries to the store: an import stopped half way
  // leaves cards whose key the file knows and the store does not yet hold, which the next
  // import writes under that key, never a card written under a key the file does not know.
  if (importKeys.Text() != keysBefore) {
    std::string problem = ReplaceFile(keysPath, importKeys.Text());
    if (!problem.empty()) {
      importer.Finish();
      err << kToolMessagePrefix << problem << "\n";
      return std::nullopt;
    }
  }
  // The entries go in by groups, each one change flushed once (see ChangeGroup).
  ChangeGroup group(session.store, session.index);
  long done = 0;
  for (PreparedEntry& entry : prepared) {
    importer.Write(entry);
    group.Counted();
    importer.Progress(++done);
  }
  group.End();
  importer.Finish();
  return importer.summary;
}

int RunImport(ToolSession& session, const ToolRequest& request, std::ostream& out,
              std::ostream& err) {
  std::string text;
  std::string problem = ReadWholeFile(request.input, text);
  if (!problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolProblems;
  }
  const std::string source = request.input == "-" ? "stdin" : request.input;
  ImportFile file = ReadImportFile(text, session.entries().fields);
  if (!file.errors.empty()) {
    for (const std::string& error : file.errors) {
      err << kToolMessagePrefix << ShownText(source) << ": " << ShownText(error) << "\n";
    }
    err << kToolMessagePrefix << source << ": not imported: nothing was written\n";
    return kToolProblems;
  }
  CheckResult<> opened = session.Open(JobAccess::kWrite, request.waitSeconds);
  if (!opened.Passed()) {
    err << kToolMessagePrefix << opened.Reason() << "\n";
    return kToolProblems;
  }
  if (std::string notice = session.RecoveryNotice(); !notice.empty()) {
    err << kToolMessagePrefix << notice << "\n";
  }
  std::optional<ImportSummary> summary =
      ImportEntries(session.entries(), request, file, err, IsTerminal(2));
  if (!summary) {
    err << kToolMessagePrefix << source << ": not imported: nothing was written\n";
    return kToolProblems;
  }
  out << "written " << summary->written << ", updated " << summary->updated << ", skipped "
      << summary->skipped << ", refused " << summary->refused << "\n";
  return summary->skipped == 0 && summary->refused == 0 ? kToolSuccess : kToolProblems;
}

}  // namespace phonedb
