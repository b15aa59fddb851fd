#include "tool/jobs/import_job.h"

#include <algorithm>
#include <optional>
#include <set>

#include "entry/bulk_write.h"
#include "entry/entry_date.h"
#include "entry/entry_image.h"
#include "entry/pack_entry.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"
#include "platform/replace_file.h"
#include "platform/utf8.h"
#include "store/record_walk.h"
#include "tool/formats/csv.h"
#include "tool/formats/csv_entries.h"
#include "tool/formats/key_from_name.h"
#include "tool/formats/vcard.h"
#include "tool/formats/vcard_entries.h"
#include "tool/formats/vcard_slices.h"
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
  Importer(EntrySession& session, const ToolRequest& request, std::ostream& err, bool showProgress,
           long total)
      : session_(session),
        request_(request),
        err_(err),
        bar_(err, showProgress, total),
        bulk_(session) {
    // The stored keys once, in one pass over the store, so that finding out whether a key is
    // taken costs no reading of the store per entry; they come in key order.
    // A store that cannot be read whole refuses the writes too, so the walk's own status
    // adds nothing.
    (void)WalkRecords(session.store, session.config.tableNumber,
                      [this](std::string_view key, std::string_view) {
                        storedKeys_.emplace_back(key);
                        return true;
                      });
    begun_ = bulk_.Begin();
  }

  // Whether the store has stopped taking entries (it is full, or could not be changed).
  bool Stopped() const { return begun_ != StoreStatus::kOk || full_; }

  void Import(const IncomingEntry& incoming) {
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
      return;
    }
    if (!made.overlong.empty()) {
      Refuse(incoming, Listed(made.overlong));
      return;
    }
    EntryFields& entry = made.entry;
    std::string key = EntryKey(entry[kKeyField]);
    if (TrimBlanks(key).empty()) {
      key = nameKeys_.Make(incoming.texts[kLastNameField], incoming.texts[kFirstNameField],
                           [this](const std::string& k) { return Exists(k); });
    } else if (Exists(key) && !request_.replace) {
      Say(incoming,
          "skipped: an entry with the key " + TrimBlanks(key) + " exists (--replace replaces it)");
      ++summary.skipped;
      return;
    }
    entry[kKeyField] = key;
    // The checks of the write, read as text: WriteEntry shows them on a screen nobody sees.
    EntryFields checked = entry;
    PackedEntry packed;
    if (CheckResult<EntryCheck> check = PackEntry(checked, session_.fields, packed);
        !check.Passed()) {
      Refuse(incoming, check.Reason().text);
      return;
    }
    // The record as WriteEntry makes it: the packed image, the entry date, zero bytes after.
    std::string record = packed.image + StampEntryDate(checked, session_.fields, session_.clock);
    record.resize(static_cast<size_t>(session_.config.recordLength), '\0');
    StoreStatus status = bulk_.Write(key, record, packed.numbers);
    if (status == StoreStatus::kStoreFull) {
      full_ = true;
      return;
    }
    if (status != StoreStatus::kOk) {
      Refuse(incoming,
             "the store did not take it (status " + std::to_string(StatusNumber(status)) + ")");
      return;
    }
    if (packed.warning) Say(incoming, "written without its street type: " + packed.warning->text);
    keys_.insert(key);
    ++summary.written;
  }

  void Progress(long done) { bar_.Update(done); }
  // Ends the import's change; `notWritten` entries were left when the store stopped taking
  // them.
  void Finish(long notWritten) {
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
    err_ << std::string(kToolMessagePrefix) + Source() + message + "\n";
  }

  ImportSummary summary;

 private:
  bool Exists(const std::string& key) const {
    return keys_.count(key) > 0 || std::binary_search(storedKeys_.begin(), storedKeys_.end(), key);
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
  std::ostream& err_;
  ProgressBar bar_;
  std::vector<std::string> storedKeys_;  // the keys the store held before, ascending
  std::set<std::string> keys_;           // the keys written since
  NameKeys nameKeys_;
  BulkWrite bulk_;
  StoreStatus begun_ = StoreStatus::kOk;
  bool full_ = false;
};

}  // namespace

std::set<std::string> StoredKeys(EntrySession& session) {
  std::set<std::string> keys;
  // A store that cannot be read whole refuses the writes too, so the walk's own status adds
  // nothing.
  (void)WalkRecords(session.store, session.config.tableNumber,
                    [&keys](std::string_view key, std::string_view) {
                      keys.emplace(key);
                      return true;
                    });
  return keys;
}

// The checks and messages of Importer::Import, with the entry written by WriteEntry in a
// change of its own instead of the bulk write.
std::optional<std::string> ImportEntry(EntrySession& session, const ToolRequest& request,
                                       const IncomingEntry& incoming, std::set<std::string>& keys,
                                       ImportSummary& summary, std::ostream& err) {
  const std::string source = (request.input == "-" ? "stdin" : request.input) + ": ";
  auto say = [&](const std::string& message) {
    err << std::string(kToolMessagePrefix) + source + incoming.where + ": " + message + "\n";
  };
  auto refuse = [&](const std::string& why) {
    say("refused: " + why);
    ++summary.refused;
    return std::nullopt;
  };
  EntryFromTexts made = EntryOfTexts(incoming.texts, session.fields, request.transliterate);
  if (!incoming.leftOut.empty()) say("left out: " + Listed(incoming.leftOut));
  if (!made.unheld.empty()) {
    std::vector<std::string> named;
    for (const std::string& c : made.unheld) named.push_back(Named(c));
    return refuse("holds what an entry cannot: " + Listed(named));
  }
  if (!made.overlong.empty()) return refuse(Listed(made.overlong));
  EntryFields& entry = made.entry;
  std::string key = EntryKey(entry[kKeyField]);
  auto taken = [&keys](const std::string& k) { return keys.count(k) > 0; };
  if (TrimBlanks(key).empty()) {
    key = KeyFromName(incoming.texts[kLastNameField], incoming.texts[kFirstNameField], taken);
  } else if (taken(key) && !request.replace) {
    say("skipped: an entry with the key " + TrimBlanks(key) + " exists (--replace replaces it)");
    ++summary.skipped;
    return std::nullopt;
  }
  entry[kKeyField] = key;
  EntryFields checked = entry;
  PackedEntry packed;
  if (CheckResult<EntryCheck> check = PackEntry(checked, session.fields, packed); !check.Passed()) {
    return refuse(check.Reason().text);
  }
  EntryOutcome written = WriteEntry(session, entry);
  if (written.status != EntryStatus::kDone) {
    return refuse("the store did not take it (status " +
                  std::to_string(StatusNumber(written.storeAnswer)) + ")");
  }
  if (packed.warning) say("written without its street type: " + packed.warning->text);
  keys.insert(key);
  ++summary.written;
  return key;
}

ImportSummary ImportEntriesFrom(EntrySession& session, const ToolRequest& request, long total,
                                const EntrySource& source, std::ostream& err, bool showProgress) {
  // A file without entries changes nothing: the store is not even read.
  if (total == 0) return ImportSummary{};
  Importer importer(session, request, err, showProgress, total);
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

ImportSummary ImportEntries(EntrySession& session, const ToolRequest& request,
                            const ImportFile& file, std::ostream& err, bool showProgress) {
  return ImportEntriesFrom(
      session, request, static_cast<long>(file.entries.size()),
      [&file](const EntryTaker& take) {
        for (const IncomingEntry& incoming : file.entries) take(incoming);
      },
      err, showProgress);
}

namespace {

// Cards read at a time from a vCard file: the import holds one slice of cards in memory.
constexpr size_t kCardsPerSlice = 256;

// The problems of a vCard file, read a slice at a time, as ReadImportFile words them, and
// the number of cards read without one.
std::vector<std::string> VCardFileErrors(std::string_view text, long& cards) {
  std::vector<std::string> errors;
  cards = 0;
  ReadVCardSlices(text, kCardsPerSlice, [&](VCardFile& slice) {
    for (const VCardError& error : slice.errors) errors.push_back(ErrorText(error));
    cards += static_cast<long>(slice.cards.size());
  });
  return errors;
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
  // A vCard file is read twice a slice at a time, for its problems and then for its entries,
  // so that its cards are never all in memory at once; a CSV file is read whole.
  const bool vcards = IsVCardFile(text);
  ImportFile file;
  long cards = 0;
  if (vcards) {
    file.errors = VCardFileErrors(text, cards);
  } else {
    file = ReadImportFile(text, session.entries().fields);
  }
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
  EntrySession& entries = session.entries();
  ImportSummary summary = vcards
                              ? ImportEntriesFrom(
                                    entries, request, cards,
                                    [&](const EntryTaker& take) {
                                      ReadVCardSlices(text, kCardsPerSlice, [&](VCardFile& slice) {
                                        for (const VCard& card : slice.cards) {
                                          take(EntryOfCard(card, entries.fields.rows.size()));
                                        }
                                      });
                                    },
                                    err, IsTerminal(2))
                              : ImportEntries(entries, request, file, err, IsTerminal(2));
  out << "written " << summary.written << ", skipped " << summary.skipped << ", refused "
      << summary.refused << "\n";
  return summary.skipped == 0 && summary.refused == 0 ? kToolSuccess : kToolProblems;
}

}  // namespace phonedb
