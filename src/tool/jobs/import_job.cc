#include "tool/jobs/import_job.h"

#include <optional>
#include <set>
#include <tuple>

#include "entry/change_group.h"
#include "entry/entry_image.h"
#include "entry/pack_entry.h"
#include "entry/stored_entries.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"
#include "platform/replace_file.h"
#include "platform/utf8.h"
#include "tool/formats/csv.h"
#include "tool/formats/csv_entries.h"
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

// A character a value cannot hold, as a message names it.
std::string Named(const std::string& character) {
  if (character == "\n" || character == "\r") return "a line break";
  if (character == "\t") return "a tab";
  if (character == "\xEF\xBF\xBD") return "a byte that is not UTF-8";
  if (static_cast<unsigned char>(character[0]) < 32 || character == "\x7F") {
    return "the control character " + std::to_string(static_cast<unsigned char>(character[0]));
  }
  return "\"" + character + "\"";
}

std::string Listed(const std::vector<std::string>& items) {
  std::string listed;
  for (const std::string& item : items) listed += (listed.empty() ? "" : ", ") + item;
  return listed;
}

class Importer {
 public:
  Importer(EntrySession& session, const ToolRequest& request, std::set<std::string>& keys,
           std::ostream& err, bool showProgress, long total)
      : session_(session),
        request_(request),
        err_(err),
        bar_(err, showProgress, total),
        keys_(keys) {}

  // Answers the key the entry was written under, or nothing when it was skipped or refused.
  std::optional<std::string> Import(const IncomingEntry& incoming) {
    EntryFromTexts made = EntryOfTexts(incoming.texts, session_.fields, request_.transliterate);
    if (!incoming.leftOut.empty()) Say(incoming, "left out: " + Listed(incoming.leftOut));
    if (!made.unheld.empty()) {
      std::vector<std::string> named;
      for (const std::string& c : made.unheld) named.push_back(Named(c));
      Refuse(incoming,
             "holds what an entry cannot: " + Listed(named) +
                 (request_.transliterate ? ""
                                         : " (--transliterate puts accented letters as their base "
                                           "letters and line breaks as blanks)"));
      return std::nullopt;
    }
    if (!made.overlong.empty()) {
      Refuse(incoming, Listed(made.overlong));
      return std::nullopt;
    }
    EntryFields& entry = made.entry;
    std::string key = EntryKey(entry[kKeyField]);
    if (TrimBlanks(key).empty()) {
      key = KeyFromName(incoming.texts[kLastNameField], incoming.texts[kFirstNameField],
                        [this](const std::string& k) { return Exists(k); });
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
    EntryOutcome written = WriteEntry(session_, entry);
    if (written.status != EntryStatus::kDone) {
      Refuse(incoming, "the store did not take it (status " +
                           std::to_string(StatusNumber(written.storeAnswer)) + ")");
      return std::nullopt;
    }
    if (packed.warning) Say(incoming, "written without its street type: " + packed.warning->text);
    keys_.insert(key);
    ++summary.written;
    return key;
  }

  void Progress(long done) { bar_.Update(done); }
  void Finish() { bar_.Finish(); }
  void Problem(const std::string& message) {
    bar_.Finish();
    err_ << kToolMessagePrefix << Source() << message << "\n";
  }

  ImportSummary summary;

 private:
  bool Exists(const std::string& key) const { return keys_.count(key) > 0; }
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
  std::ostream& err_;
  ProgressBar bar_;
  std::set<std::string>& keys_;  // every key the store holds
};

}  // namespace

std::set<std::string> StoredKeys(EntrySession& session) {
  std::set<std::string> keys;
  // A store that cannot be read all through fails the writes that follow; the keys read up
  // to there are what the check of a taken key can have.
  std::ignore = WalkStoredRecords(session.store, session.config.tableNumber,
                                  [&keys](const std::string& key, const std::string& /*record*/) {
                                    keys.insert(key);
                                    return true;
                                  });
  return keys;
}

std::optional<std::string> ImportEntry(EntrySession& session, const ToolRequest& request,
                                       const IncomingEntry& incoming, std::set<std::string>& keys,
                                       ImportSummary& summary, std::ostream& err) {
  Importer importer(session, request, keys, err, false, 1);
  std::optional<std::string> key = importer.Import(incoming);
  summary.written += importer.summary.written;
  summary.skipped += importer.summary.skipped;
  summary.refused += importer.summary.refused;
  return key;
}

ImportSummary ImportEntries(EntrySession& session, const ToolRequest& request,
                            const ImportFile& file, std::ostream& err, bool showProgress) {
  // The stored keys once, so that finding out whether a key is taken costs no reading of
  // the store per entry.
  std::set<std::string> keys = StoredKeys(session);
  Importer importer(session, request, keys, err, showProgress,
                    static_cast<long>(file.entries.size()));
  // The entries go in by groups, each one change flushed once (see ChangeGroup).
  ChangeGroup group(session.store, session.index);
  long done = 0;
  for (const IncomingEntry& incoming : file.entries) {
    std::ignore = importer.Import(incoming);  // each refusal is reported and counted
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
      err << kToolMessagePrefix << source << ": " << error << "\n";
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
  ImportSummary summary = ImportEntries(session.entries(), request, file, err, IsTerminal(2));
  out << "written " << summary.written << ", skipped " << summary.skipped << ", refused "
      << summary.refused << "\n";
  return summary.skipped == 0 && summary.refused == 0 ? kToolSuccess : kToolProblems;
}

}  // namespace phonedb
