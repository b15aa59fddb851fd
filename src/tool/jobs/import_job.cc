#include "tool/jobs/import_job.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "entry/bulk_write.h"
#include "entry/entry_date.h"
#include "entry/entry_image.h"
#include "entry/pack_entry.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"
#include "platform/fatal.h"
#include "platform/form_text.h"
#include "platform/replace_file.h"
#include "platform/string_table.h"
#include "platform/utf8.h"
#include "store/record_walk.h"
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

std::string ErrorText(const VCardError& error) {
  return (error.card > 0
              ? "card " + std::to_string(error.card) + " (line " + std::to_string(error.line) + ")"
              : "line " + std::to_string(error.line)) +
         ": " + error.message;
}

std::string ErrorText(const CsvError& error) {
  return "line " + std::to_string(error.line) + ": " + error.message;
}

}  // namespace

ImportFile ReadImportFile(const std::string& text, const FieldTable& fields) {
  ImportFile read;
  if (IsVCardFile(text)) {
    VCardFile file = ReadVCards(text);
    for (const VCardError& error : file.errors) read.errors.push_back(ErrorText(error));
    for (const VCard& card : file.cards)
      read.entries.push_back(EntryOfCard(card, fields.rows.size()));
    return read;
  }
  CsvEntries csv = EntriesOfCsv(ReadCsv(text), fields);
  for (const CsvError& error : csv.errors) read.errors.push_back(ErrorText(error));
  read.entries = std::move(csv.entries);
  return read;
}

namespace {

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Whether `path` names a regular file, links followed.
bool RegularFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string Listed(const std::vector<std::string>& items) {
  std::string listed;
  for (const std::string& item : items) listed += (listed.empty() ? "" : ", ") + item;
  return listed;
}

// An entry fitted, keyed and checked, ready for the store. One is checked into again and again
// by the bulk import: its strings keep their room from one entry to the next.
struct CheckedEntry {
  std::string key;
  // Its entry under its key: as fitted (what WriteEntry takes, which runs the checks again), or
  // as the write's checks left it (what the entry date is stamped on), as CheckIncoming was
  // asked; and the reports of the fitting.
  FittedEntry fitted;
  PackedEntry packed;
};

// What CheckIncoming leaves in CheckedEntry::fitted.entry.
enum class CheckedForm { kAsFitted, kAsTidied };

// The import's handling of one entry before it is written, shared by the bulk import and the
// one-entry write: fits `incoming` (each change said through `say`), gives an entry without a
// key the one `keyOfCard` answers, skips a key `exists` holds unless request.replace, and runs
// the write's checks, into `checked` (whatever it held): the entry in `form`, its image with
// room for the whole record. False, with the reason said and counted in `summary`, when the
// entry is skipped or refused.
bool CheckIncoming(const IncomingEntry& incoming, const EntrySession& session,
                   const ToolRequest& request, CheckedForm form,
                   const std::function<std::string()>& keyOfCard,
                   const std::function<bool(const std::string&)>& exists,
                   const std::function<void(const std::string&)>& say, ImportSummary& summary,
                   CheckedEntry& checked) {
  auto refuse = [&](const std::string& why) {
    say("refused: " + why);
    ++summary.refused;
    return false;
  };
  const FieldTable& fields = session.fields;
  FittedEntry& fitted = checked.fitted;
  FitEntryInto(incoming, fields, request.strict, fitted);
  for (const std::string& report : fitted.reports) say(report);
  if (!fitted.refusals.empty()) return refuse(Listed(fitted.refusals));
  EntryFields& entry = fitted.entry;
  checked.key = EntryKey(entry[kKeyField]);
  if (BlankTrimmed(checked.key).empty()) {
    checked.key = keyOfCard();
  } else if (exists(checked.key) && !request.replace) {
    say("skipped: an entry with the key " + TrimBlanks(checked.key) +
        " exists (--replace replaces it)");
    ++summary.skipped;
    return false;
  }
  entry[kKeyField] = checked.key;
  // The checks of the write, read as text: WriteEntry shows them on a screen nobody sees.
  std::optional<EntryFields> tidied;
  if (form == CheckedForm::kAsFitted) tidied = entry;
  PackedEntry& packed = checked.packed;
  packed.image.clear();
  packed.image.reserve(static_cast<size_t>(session.config.recordLength));
  packed.warning.reset();
  if (CheckResult<EntryCheck> check = PackEntry(tidied ? *tidied : entry, fields, packed);
      !check.Passed()) {
    return refuse(check.Reason().text);
  }
  return true;
}

class Importer {
 public:
  Importer(EntrySession& session, const ToolRequest& request, ImportKeys& importKeys,
           std::ostream& err, bool showProgress, long total)
      : session_(session),
        request_(request),
        importKeys_(importKeys),
        err_(err),
        bar_(err, showProgress, total),
        bulk_(session),
        total_(total) {
    begun_ = bulk_.Begin();
  }

  // Whether the store has stopped taking entries (it is full, could not be changed, or was
  // found damaged).
  bool Stopped() const { return begun_ != StoreStatus::kOk || full_ || damaged_; }

  // Fits `incoming` into the fields (each change reported), picks its key and writes it.
  void Import(const IncomingEntry& incoming) {
    const bool checked = CheckIncoming(
        incoming, session_, request_, CheckedForm::kAsTidied,
        [this, &incoming] { return KeyOfCard(incoming); },
        [this](const std::string& key) { return Exists(key); },
        [this, &incoming](const std::string& message) { Say(incoming, message); }, summary,
        checked_);
    if (!checked || damaged_) return;
    const std::string& key = checked_.key;
    PackedEntry& packed = checked_.packed;
    // The record as WriteEntry makes it: the packed image, the entry date, zero bytes after.
    std::string& record = packed.image;
    record += StampEntryDate(checked_.fitted.entry, session_.fields, session_.clock);
    record.resize(static_cast<size_t>(session_.config.recordLength), '\0');
    bool replaced = false;
    StoreStatus status = bulk_.Write(key, record, packed.numbers, replaced);
    if (status == StoreStatus::kStoreFull) {
      full_ = true;
      return;
    }
    if (status == StoreStatus::kDamaged) {
      damaged_ = true;
      return;
    }
    if (status != StoreStatus::kOk) {
      Say(incoming, "refused: the store did not take it (status " +
                        std::to_string(StatusNumber(status)) + ")");
      ++summary.refused;
      return;
    }
    if (packed.warning) Say(incoming, "written without its street type: " + packed.warning->text);
    if (replaced) {
      ++summary.updated;
    } else {
      ++summary.written;
    }
    bool added = false;
    keys_.Add(key, added);
  }

  void Progress(long done) { bar_.Update(done); }
  // Ends the import's change; `notWritten` entries were left when the store stopped taking
  // them.
  void Finish(long notWritten) {
    if (damaged_) {
      Abandon();
      return;
    }
    // The keys go to import-keys.txt before the import's change ends: a stop before that
    // undoes the whole import, one after it leaves every stored entry's card known. A file
    // that cannot be written ends the job as a failing write of the store does, with the
    // change not ended, so the next opening undoes it.
    if (begun_ == StoreStatus::kOk) WriteImportKeys();
    StoreStatus finished = bulk_.Finish();
    if (begun_ != StoreStatus::kOk) {
      Problem("not imported: the store could not be changed (status " +
              std::to_string(StatusNumber(begun_)) + ")");
    } else if (finished != StoreStatus::kOk) {
      Problem("not imported: the new store could not take the place of the old one (status " +
              std::to_string(StatusNumber(finished)) + ")");
      summary.refused += summary.written;
      summary.written = 0;
    } else if (full_) {
      Problem("the store is full (32,767 blocks): " + std::to_string(notWritten) +
              (notWritten == 1 ? " entry was" : " entries were") + " not written");
    }
    summary.refused += notWritten;
    bar_.Finish();
  }
  void Problem(const std::string& message) {
    bar_.Finish();
    // One write a message: standard error is not buffered, and an import can say something
    // of every entry.
    err_ << std::string(kToolMessagePrefix) + ShownText(Source() + message) + "\n";
  }

  ImportSummary summary;

 private:
  // Whether the store holds the key or an entry of this import went to it. The store answers
  // by a descent that checks the nodes on its way; one that meets damage stops the import
  // (which then keeps nothing), and the key is answered free so that nothing goes on looking.
  bool Exists(const std::string& key) {
    if (damaged_) return false;
    if (keys_.Holds(key)) return true;
    StoreStatus found = FindStoredKey(session_.store, session_.config.tableNumber, key);
    damaged_ = found == StoreStatus::kDamaged;
    return found == StoreStatus::kOk;
  }
  // Whether a new key from a name cannot be this one: it exists, or import-keys.txt keeps it
  // for a card (whose entry may have been purged since).
  bool Taken(const std::string& key) { return Exists(key) || importKeys_.FileKeeps(key); }

  // An import that met a damaged store keeps nothing of what it wrote before (the change
  // undone, import-keys.txt not written), so every entry counts as not written.
  void Abandon() {
    if (StoreStatus undone = bulk_.Abandon(); undone != StoreStatus::kOk) {
      FatalError("phonedb: the import's change cannot be undone (status " +
                 std::to_string(StatusNumber(undone)) + ")");
    }
    Problem(
        "not imported: the stored entries cannot be read (the store is damaged), so nothing "
        "was written: run phonedb-tool check");
    summary = ImportSummary{};
    summary.refused = total_;
    bar_.Finish();
  }

  // The key of a card without one: the key an earlier import gave it, or a new one from its
  // name, remembered for the next import.
  std::string KeyOfCard(const IncomingEntry& incoming) {
    // Cards of one file that look alike (the same names, no number) are different people: only
    // an identity an earlier import recorded leads to its entry.
    const std::string identity = ImportIdentity(incoming);
    bool firstHere = false;
    if (!identity.empty()) identitiesHere_.Add(identity, firstHere);
    if (firstHere) {
      if (std::optional<std::string> known = importKeys_.Find(identity)) return *known;
    }
    std::string key =
        nameKeys_.Make(incoming.texts[kLastNameField], incoming.texts[kFirstNameField],
                       [this](const std::string& k) { return Taken(k); });
    if (firstHere) importKeys_.Set(identity, key);
    return key;
  }

  void WriteImportKeys() {
    if (!importKeys_.Changed()) return;
    const std::string path = session_.PathOf(kImportKeysFile);
    // Lines added to a file as this program writes it go at its end: a few cards into a large
    // directory then cost a write of their own lines, not of the whole file.
    std::string problem = importKeys_.Appendable() && RegularFile(path)
                              ? AppendToFile(path, importKeys_.AppendedText())
                              : ReplaceFile(path, std::move(importKeys_).Text());
    if (!problem.empty()) FatalError("phonedb: " + problem);
  }
  std::string Source() const { return (request_.input == "-" ? "stdin" : request_.input) + ": "; }
  void Say(const IncomingEntry& incoming, const std::string& message) {
    Problem(incoming.where + ": " + message);
  }

  EntrySession& session_;
  const ToolRequest& request_;
  ImportKeys& importKeys_;
  std::ostream& err_;
  ProgressBar bar_;
  // Only asked whether they hold something: hashed, since identities share long beginnings.
  StringTable identitiesHere_;  // the identities of this import's cards
  StringTable keys_;            // the keys this import wrote
  NameKeys nameKeys_;
  CheckedEntry checked_;  // each entry's, checked into the room the last one left
  BulkWrite bulk_;
  StoreStatus begun_ = StoreStatus::kOk;
  long total_;
  bool full_ = false;
  bool damaged_ = false;
};

}  // namespace

std::optional<ImportSummary> ImportEntriesFrom(EntrySession& session, const ToolRequest& request,
                                               long total, const EntrySource& source,
                                               std::ostream& err, bool showProgress) {
  // A file without entries changes nothing: the store is not even read.
  if (total == 0) return ImportSummary{};
  const std::string keysPath = session.PathOf(kImportKeysFile);
  std::vector<std::string> keysProblems;
  ImportKeys importKeys;
  if (FileExists(keysPath)) {
    // Mapped in place where it can be, so that a large file is read without a copy.
    MappedFile mapped;
    std::string keysText;
    if (MapImportKeys(keysPath, mapped).empty()) {
      importKeys = ImportKeys::Parse(std::move(mapped), keysProblems);
    } else if (std::string problem = ReadImportKeys(keysPath, keysText); problem.empty()) {
      importKeys = ImportKeys::Parse(std::move(keysText), keysProblems);
    } else {
      err << kToolMessagePrefix << problem << "\n";
      return std::nullopt;
    }
  }
  for (const std::string& problem : keysProblems) {
    err << kToolMessagePrefix << kImportKeysFile << ": " << problem << " (the line is not used)\n";
  }
  Importer importer(session, request, importKeys, err, showProgress, total);
  long done = 0;
  source([&](const IncomingEntry& incoming) {
    if (importer.Stopped()) return;
    importer.Import(incoming);
    if (importer.Stopped()) return;
    importer.Progress(++done);
  });
  importer.Finish(total - done);
  return importer.summary;
}

std::optional<std::string> ImportEntry(EntrySession& session, const ToolRequest& request,
                                       const IncomingEntry& incoming, std::set<std::string>& keys,
                                       ImportSummary& summary, std::ostream& err) {
  const std::string source = (request.input == "-" ? "stdin" : request.input) + ": ";
  auto say = [&](const std::string& message) {
    err << std::string(kToolMessagePrefix) + ShownText(source + incoming.where + ": " + message) +
               "\n";
  };
  auto exists = [&keys](const std::string& key) { return keys.count(key) > 0; };
  CheckedEntry checked;
  if (!CheckIncoming(
          incoming, session, request, CheckedForm::kAsFitted,
          [&] {
            return KeyFromName(incoming.texts[kLastNameField], incoming.texts[kFirstNameField],
                               exists);
          },
          exists, say, summary, checked)) {
    return std::nullopt;
  }
  EntryOutcome written = WriteEntry(session, checked.fitted.entry);
  if (written.status != EntryStatus::kDone) {
    say("refused: the store did not take it (status " +
        std::to_string(StatusNumber(written.storeAnswer)) + ")");
    ++summary.refused;
    return std::nullopt;
  }
  if (checked.packed.warning)
    say("written without its street type: " + checked.packed.warning->text);
  if (exists(checked.key)) {
    ++summary.updated;
  } else {
    ++summary.written;
  }
  keys.insert(checked.key);
  return checked.key;
}

std::optional<ImportSummary> ImportEntries(EntrySession& session, const ToolRequest& request,
                                           const ImportFile& file, std::ostream& err,
                                           bool showProgress) {
  return ImportEntriesFrom(
      session, request, static_cast<long>(file.entries.size()),
      [&file](const EntryTaker& take) {
        for (const IncomingEntry& incoming : file.entries) take(incoming);
      },
      err, showProgress);
}

namespace {

// The problems of a vCard file, as ReadImportFile words them, and the number of cards read
// without one: its structure only, so that nothing is written when it cannot be read.
std::vector<std::string> VCardFileErrors(std::string_view text, long& cards) {
  VCardFileCheck check = CheckVCards(text);
  std::vector<std::string> errors;
  for (const VCardError& error : check.errors) errors.push_back(ErrorText(error));
  cards = check.cards;
  return errors;
}

// Records read at a time from a CSV file: the import holds one slice of entries in memory.
constexpr size_t kRecordsPerSlice = 256;

// The problems of a CSV file, read without keeping its records, as ReadImportFile words
// them, and the number of entries it gives.
std::vector<std::string> CsvFileErrors(std::string_view text, const FieldTable& fields,
                                       long& entries) {
  CsvOutline outline = OutlineCsv(text);
  CsvLayout layout(outline.header, fields);
  entries = static_cast<long>(layout.EntryCount(outline.records, true));
  std::vector<std::string> errors;
  for (const CsvError& error : layout.Errors(std::move(outline.errors)))
    errors.push_back(ErrorText(error));
  return errors;
}

// Gives the entries of a CSV file without problems to `take`, a slice at a time.
void TakeCsvEntries(std::string_view text, const FieldTable& fields, const EntryTaker& take) {
  std::optional<CsvLayout> layout;
  std::vector<IncomingEntry> entries;
  ReadCsvSlices(text, kRecordsPerSlice, [&](CsvFile& slice) {
    const bool first = !layout;
    if (first) layout.emplace(slice.header, fields);
    entries.clear();
    layout->AddEntries(slice, first, entries);
    for (const IncomingEntry& incoming : entries) take(incoming);
  });
}

}  // namespace

int RunImport(ToolSession& session, const ToolRequest& request, std::ostream& out,
              std::ostream& err) {
  std::string text;
  std::string problem = ReadWholeFile(request.input, text);
  if (!problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolProblems;
  }
  const std::string source = request.input == "-" ? "stdin" : request.input;
  // A file is read twice, for its problems and then a card (or a slice of CSV rows) at a time
  // for its entries, so that its entries are never all in memory at once.
  const bool vcards = IsVCardFile(text);
  ImportFile file;
  long cards = 0;
  long rows = 0;
  if (vcards) {
    file.errors = VCardFileErrors(text, cards);
  } else {
    file.errors = CsvFileErrors(text, session.entries().fields, rows);
  }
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
  EntrySession& entries = session.entries();
  std::optional<ImportSummary> summary =
      vcards ? ImportEntriesFrom(
                   entries, request, cards,
                   [&](const EntryTaker& take) {
                     IncomingEntry incoming;  // each card's, in the room the last one left
                     // The structure was read whole above, so the errors found again here are
                     // those, already reported.
                     ReadVCardsOneByOne(
                         text,
                         [&](VCard& card) {
                           EntryOfCardInto(card, entries.fields.rows.size(), incoming);
                           take(incoming);
                         },
                         [](VCardError&) {});
                   },
                   err, IsTerminal(2))
             : ImportEntriesFrom(
                   entries, request, rows,
                   [&](const EntryTaker& take) { TakeCsvEntries(text, entries.fields, take); }, err,
                   IsTerminal(2));
  if (!summary) {
    err << kToolMessagePrefix << source << ": not imported: nothing was written\n";
    return kToolProblems;
  }
  out << "written " << summary->written << ", updated " << summary->updated << ", skipped "
      << summary->skipped << ", refused " << summary->refused << "\n";
  return summary->skipped == 0 && summary->refused == 0 ? kToolSuccess : kToolProblems;
}

}  // namespace phonedb
