#include "tool/jobs/sync_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "platform/cp437.h"
#include "platform/replace_file.h"
#include "tool/formats/card_merge.h"
#include "tool/formats/sync_cards.h"
#include "tool/jobs/import_job.h"
#include "tool/jobs/remove_job.h"
#include "tool/jobs/sync_conflict.h"
#include "tool/jobs/sync_sides.h"
#include "tool/jobs/sync_state.h"

namespace phonedb {

namespace {

struct SyncCounts {
  long entriesWritten = 0;
  long entriesPurged = 0;
  long cardsWritten = 0;
  long cardsRemoved = 0;
  long conflicts = 0;
  long problems = 0;
};

// FOLDER/STEM.vcf for the first copy, FOLDER/STEM-N.vcf for the N-th.
std::string CopyPath(const std::string& folder, const std::string& stem, int n) {
  return folder + "/" + stem + (n > 1 ? "-" + std::to_string(n) : "") + ".vcf";
}

// The key as messages show it.
std::string Shown(const std::string& key) {
  return Cp437ToUtf8(TrimBlanks(key));
}

class Syncer {
 public:
  Syncer(EntrySession& session, const std::string& vdir, std::ostream& out, std::ostream& err)
      : session_(session), fields_(session.fields), vdir_(vdir), out_(out), err_(err) {
    request_.replace = true;
  }

  // Reads both sides; answers what failed, in words.
  std::string ReadSides() {
    if (ReadStoredSide(session_, stored_) != StoreStatus::kOk) {
      return "the entries cannot be read: run phonedb-tool check";
    }
    for (const auto& [key, entry] : stored_) keys_.insert(key);
    // An entry under the blank key has no key a card can carry back (the import makes one from
    // the name for a card without a key), so it stays out of the sync.
    auto blank = stored_.find(std::string(kEntryKeyLength, ' '));
    if (blank != stored_.end()) {
      stored_.erase(blank);
      err_ << kToolMessagePrefix
           << "the entry under the blank key is not synced: write it under a key of its own\n";
      ++counts_.problems;
    }
    return ReadVdirSide(vdir_, cards_);
  }

  void Run(const SyncState& old, SyncState& next) {
    next.vdir = vdir_;
    next_ = &next;
    for (const auto& [key, base] : old.entries) {
      const bool haveEntry = stored_.count(key) > 0;
      const bool haveFile = cards_.count(base.file) > 0;
      if (haveEntry) pairedKeys_.insert(key);
      if (haveFile) pairedFiles_.insert(base.file);
      if (haveEntry && haveFile) {
        SyncPair(key, base.file, &base);
      } else if (haveEntry) {
        CardRemoved(key, base);
      } else if (haveFile) {
        EntryRemoved(key, base);
      }
    }
    MeetTheRest();
  }

  // A side that holds nothing at all after a sync that paired entries and cards was more
  // likely emptied by mistake (a wrong folder, a wiped address book) than on purpose: its
  // removals are not carried to the other side. Answers why, or the empty text.
  std::string EmptiedSide(const SyncState& old, const std::string& vdir,
                          const std::string& statePath) const {
    if (old.entries.empty() || stored_.empty() == cards_.empty()) return "";
    const std::string emptied =
        cards_.empty() ? vdir + " holds no card file" : "the store holds no entry";
    return emptied + ", but the last sync paired " + std::to_string(old.entries.size()) +
           " entries and cards: nothing synced. To fill it again from the other side, remove " +
           statePath + "; to empty both, remove them on the other side too";
  }

  const SyncCounts& counts() const { return counts_; }

 private:
  // The pair's sides as the last sync left them, or nothing at a first meeting.
  void SyncPair(const std::string& key, const std::string& file, const SyncedEntry* base) {
    const StoredEntry& entry = stored_.at(key);
    const CardFile& card = cards_.at(file);
    const bool entryChanged = base == nullptr || entry.hash != base->entryHash;
    const bool fileChanged = base == nullptr || card.hash != base->fileHash;
    if (!entryChanged && !fileChanged) {
      next_->entries[key] = *base;
      return;
    }
    std::optional<VCard> read = ReadCard(file);
    if (!read) return Keep(key, base);
    bool done = false;
    if (!fileChanged) {
      done = WriteCard(key, file);
    } else if (!entryChanged) {
      done = WriteEntry(*read, key, file).has_value();
    } else if (InStep(entry, *read, fields_) || MergedUnchanged(key, file)) {
      done = true;
    } else {
      done = Conflict(key, file, *read);
    }
    if (done) return Record(key, file);
    Keep(key, base);
  }

  // The entry is there, its card file was removed: the entry goes too, unless it changed
  // since the last sync; then its card is written again.
  void CardRemoved(const std::string& key, const SyncedEntry& base) {
    if (stored_.at(key).hash == base.entryHash) {
      if (RemoveStoredEntry(session_, key) != EntryStatus::kDone) {
        Keep(key, &base);
        return Fail(Shown(key), "cannot be purged: run phonedb-tool check");
      }
      out_ << "purged " << Shown(key) << ": its card " << base.file << " was removed\n";
      ++counts_.entriesPurged;
      stored_.erase(key);
      keys_.erase(key);
      return;
    }
    const std::string file = FreeFileName(base.uid);
    out_ << Shown(key) << " changed since its card " << base.file
         << " was removed: the card is written again\n";
    if (WriteCard(key, file)) return Record(key, file);
  }

  // The card file is there, its entry was purged: the file goes too, unless it changed since
  // the last sync; then its entry is written again.
  void EntryRemoved(const std::string& key, const SyncedEntry& base) {
    if (cards_.at(base.file).hash == base.fileHash) {
      if (::unlink(PathOf(base.file).c_str()) != 0 && errno != ENOENT) {
        Keep(key, &base);
        return Fail(PathOf(base.file), std::string("cannot be removed: ") + std::strerror(errno));
      }
      out_ << "removed " << base.file << ": its entry " << Shown(key) << " was purged\n";
      ++counts_.cardsRemoved;
      cards_.erase(base.file);
      return;
    }
    std::optional<VCard> read = ReadCard(base.file);
    if (!read) return;
    out_ << base.file << " changed since its entry " << Shown(key)
         << " was purged: the entry is written again\n";
    if (WriteEntry(*read, key, base.file)) Record(key, base.file);
  }

  // Entries and card files that no pair holds: first paired where they are the same contact,
  // the rest written to the other side.
  void MeetTheRest() {
    std::map<std::string, std::string> byUid;
    std::map<std::string, std::string> byKey;
    std::multimap<std::string, std::string> byName;
    std::set<std::string> unpaired;
    for (const auto& [key, entry] : stored_) {
      if (pairedKeys_.count(key) > 0) continue;
      unpaired.insert(key);
      byUid.emplace(OwnUidOf(entry, fields_), key);
      byKey.emplace(TextsOfEntry(entry.entry, fields_)[kKeyField], key);
      byName.emplace(NameMatchOf(TextsOfEntry(entry.entry, fields_)), key);
    }
    std::vector<std::string> files;
    for (const auto& [file, card] : cards_) {
      if (pairedFiles_.count(file) == 0) files.push_back(file);
    }
    for (const std::string& file : files) {
      std::optional<VCard> read = ReadCard(file);
      if (!read) continue;
      const EntryTexts texts = TextsOfEntry(SyncFitCard(*read, fields_).entry, fields_);
      std::string key = Unpaired(byUid, UidOf(*read), unpaired);
      if (key.empty()) key = Unpaired(byKey, texts[kKeyField], unpaired);
      if (key.empty()) {
        auto [first, last] = byName.equal_range(NameMatchOf(texts));
        for (auto it = first; it != last && key.empty(); ++it) {
          if (unpaired.count(it->second) > 0) key = it->second;
        }
      }
      if (!key.empty()) {
        unpaired.erase(key);
        SyncPair(key, file, nullptr);
      } else if (std::optional<std::string> written = WriteEntry(*read, "", file)) {
        Record(*written, file);
      }
    }
    for (const std::string& key : unpaired) {
      const std::string file = FreeFileName(OwnUidOf(stored_.at(key), fields_));
      if (WriteCard(key, file)) Record(key, file);
    }
  }

  static std::string Unpaired(const std::map<std::string, std::string>& map,
                              const std::string& match, const std::set<std::string>& unpaired) {
    if (match.empty()) return "";
    auto found = map.find(match);
    return found != map.end() && unpaired.count(found->second) > 0 ? found->second : "";
  }

  // Writes the entry's card to `file`: merged into the card there, or a new card. False,
  // with the problem reported, when it could not be written.
  bool WriteCard(const std::string& key, const std::string& file) {
    const VCard card = SyncCardOfEntry(stored_.at(key).entry, fields_);
    auto existing = cards_.find(file);
    std::string bytes;
    if (existing != cards_.end()) {
      std::optional<std::string> merged = MergeCard(existing->second.bytes, card, fields_);
      if (!merged) return Fail(PathOf(file), "holds no card its entry can be merged into"), false;
      if (*merged == existing->second.bytes) return true;
      bytes = std::move(*merged);
    } else {
      bytes = WriteVCard(card);
    }
    std::string problem = ReplaceFile(PathOf(file), bytes);
    if (!problem.empty()) return Fail("", problem), false;
    out_ << "written " << file << " from " << Shown(key) << "\n";
    ++counts_.cardsWritten;
    cards_[file] = CardFile{bytes, SyncHash(bytes)};
    return true;
  }

  // Writes the card's entry under `key` (a new key when empty: the card's X-PHONEDB-KEY when
  // no entry has it, else one made from the name). Answers the key, or nothing when the
  // import refused the card (reported).
  std::optional<std::string> WriteEntry(const VCard& card, const std::string& key,
                                        const std::string& file) {
    if (!key.empty() && stored_.count(key) > 0 && InStep(stored_.at(key), card, fields_)) {
      return key;
    }
    IncomingEntry incoming = SyncEntryOfCard(card, fields_);
    std::string& keyText = incoming.texts[kKeyField];
    if (!key.empty()) {
      keyText = Cp437ToUtf8(key.substr(0, key.find_last_not_of(' ') + 1));
    } else if (!keyText.empty() && keys_.count(EntryKey(keyText)) > 0) {
      keyText.clear();
    }
    request_.input = PathOf(file);
    ImportSummary summary;
    std::optional<std::string> written =
        ImportEntry(session_, request_, incoming, keys_, summary, err_);
    if (!written) {
      ++counts_.problems;
      return std::nullopt;
    }
    StoredEntry stored;
    if (!ReadStoredEntry(session_, *written, stored)) {
      Fail(Shown(*written), "was written but cannot be read back: run phonedb-tool check");
      return std::nullopt;
    }
    stored_[*written] = std::move(stored);
    out_ << "written " << Shown(*written) << " from " << file << "\n";
    ++counts_.entriesWritten;
    return written;
  }

  // Both sides changed and differ: the newer wins, the other is kept in the conflict folder
  // first, so that a stop between the two loses neither.
  bool Conflict(const std::string& key, const std::string& file, const VCard& card) {
    const StoredEntry& entry = stored_.at(key);
    const SyncWinner winner = NewerSide(EntryDateOf(entry.image), RevisionDateOf(card));
    const bool entryWins = winner == SyncWinner::kEntry;
    const std::string stem = file.substr(0, file.size() - 4);
    const std::string copy =
        entryWins ? cards_.at(file).bytes : WriteVCard(SyncCardOfEntry(entry.entry, fields_));
    const std::string kept = KeepConflictCopy(entryWins ? stem : stem + ".entry", copy);
    if (kept.empty()) return false;
    ++counts_.conflicts;
    out_ << "conflict: " << Shown(key) << " and " << file << " both changed; "
         << (entryWins ? "the entry" : "the card") << " is newer and is kept, "
         << (entryWins ? "the card" : "the entry") << " is in " << kept << "\n";
    return entryWins ? WriteCard(key, file) : WriteEntry(card, key, file).has_value();
  }

  // Writes `bytes` as STEM.vcf (or STEM-2.vcf, ...) in the conflict folder; answers its path,
  // or the empty text when it could not be written (reported).
  std::string KeepConflictCopy(const std::string& stem, const std::string& bytes) {
    const std::string folder = ConflictFolderOf(vdir_);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      Fail("", "cannot make the folder " + folder + ": " + std::strerror(errno));
      return "";
    }
    std::string path = CopyPath(folder, stem, 1);
    struct stat info;
    for (int n = 2; ::stat(path.c_str(), &info) == 0; ++n) path = CopyPath(folder, stem, n);
    std::string problem = ReplaceFile(path, bytes);
    if (!problem.empty()) {
      Fail("", problem);
      return "";
    }
    return path;
  }

  bool MergedUnchanged(const std::string& key, const std::string& file) {
    std::optional<std::string> merged =
        MergeCard(cards_.at(file).bytes, SyncCardOfEntry(stored_.at(key).entry, fields_), fields_);
    return merged && *merged == cards_.at(file).bytes;
  }

  std::optional<VCard> ReadCard(const std::string& file) {
    std::vector<std::string> problems;
    std::optional<VCard> card = CardOfFile(cards_.at(file).bytes, problems);
    for (const std::string& problem : problems) {
      err_ << kToolMessagePrefix << PathOf(file) << ": " << problem << "\n";
    }
    if (!card) {
      err_ << kToolMessagePrefix << PathOf(file) << ": left as it is until it reads as one card\n";
      ++counts_.problems;
    }
    return card;
  }

  // The pair as both sides stand now; neither side is met again as unpaired.
  void Record(const std::string& key, const std::string& file) {
    pairedKeys_.insert(key);
    pairedFiles_.insert(file);
    std::vector<std::string> ignored;
    std::optional<VCard> card = CardOfFile(cards_.at(file).bytes, ignored);
    next_->entries[key] =
        SyncedEntry{file, card ? UidOf(*card) : "", stored_.at(key).hash, cards_.at(file).hash};
  }

  // The pair as the last sync left it, so that the next sync tries again.
  void Keep(const std::string& key, const SyncedEntry* base) {
    if (base != nullptr) next_->entries[key] = *base;
  }

  // Reports a problem with `what` (an entry's key, a file; empty when the problem names it).
  void Fail(const std::string& what, const std::string& problem) {
    err_ << kToolMessagePrefix << (what.empty() ? "" : what + ": ") << problem << "\n";
    ++counts_.problems;
  }

  std::string FreeFileName(const std::string& uid) {
    return CardFileName(uid, [this](const std::string& name) { return cards_.count(name) > 0; });
  }

  std::string PathOf(const std::string& file) const { return vdir_ + "/" + file; }

  EntrySession& session_;
  const FieldTable& fields_;
  const std::string vdir_;
  std::ostream& out_;
  std::ostream& err_;
  ToolRequest request_;
  StoredSide stored_;
  VdirSide cards_;
  std::set<std::string> keys_;  // every stored key, for the import's new keys
  std::set<std::string> pairedKeys_;
  std::set<std::string> pairedFiles_;
  SyncState* next_ = nullptr;
  SyncCounts counts_;
};

// The vdir's absolute path, or the reason it cannot be synced (exit status 2).
std::string VdirPath(const std::string& vdir, std::string& path) {
  struct stat info;
  if (::stat(vdir.c_str(), &info) != 0) {
    return "no folder " + vdir + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(info.st_mode)) return vdir + " is not a folder";
  char resolved[PATH_MAX];
  if (::realpath(vdir.c_str(), resolved) == nullptr) {
    return "cannot resolve " + vdir + ": " + std::strerror(errno);
  }
  path = resolved;
  return "";
}

}  // namespace

int RunSync(ToolSession& session, const ToolRequest& request, std::ostream& out,
            std::ostream& err) {
  std::string vdir;
  std::string problem = VdirPath(request.vdir, vdir);
  if (!problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolUsage;
  }
  if (CheckResult<> opened = session.Open(JobAccess::kWrite, request.waitSeconds);
      !opened.Passed()) {
    err << kToolMessagePrefix << opened.Reason() << "\n";
    return kToolProblems;
  }
  if (std::string notice = session.RecoveryNotice(); !notice.empty()) {
    err << kToolMessagePrefix << notice << "\n";
  }
  EntrySession& entries = session.entries();
  // The state is put on the disk at the end; the entry changes it records must be there
  // first, or a power cut could leave a state that takes an entry undone by the cut for one
  // changed here, and the next sync would write it over its card's newer values.
  entries.store.SyncChanges(true);
  const std::string statePath = entries.PathOf(kSyncStateFile);
  SyncState old;
  std::vector<std::string> damaged = ReadSyncState(statePath, old);
  if (!damaged.empty()) {
    for (const std::string& line : damaged) err << kToolMessagePrefix << line << "\n";
    err << kToolMessagePrefix << "nothing synced: remove " << statePath
        << " to pair the entries and the cards afresh\n";
    return kToolProblems;
  }
  if (!old.vdir.empty() && old.vdir != vdir) {
    err << kToolMessagePrefix << request.directory << " is synced with " << old.vdir << ", not "
        << vdir << ": remove " << statePath << " to pair its entries with another folder's cards\n";
    return kToolProblems;
  }
  Syncer syncer(entries, vdir, out, err);
  problem = syncer.ReadSides();
  if (problem.empty()) problem = syncer.EmptiedSide(old, vdir, statePath);
  if (!problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolProblems;
  }
  SyncState next;
  syncer.Run(old, next);
  if (next.entries != old.entries) {
    problem = WriteSyncState(statePath, next);
    if (!problem.empty()) {
      err << kToolMessagePrefix << problem << "\n";
      return kToolProblems;
    }
  }
  const SyncCounts& counts = syncer.counts();
  out << "entries written " << counts.entriesWritten << ", purged " << counts.entriesPurged
      << "; cards written " << counts.cardsWritten << ", removed " << counts.cardsRemoved
      << "; conflicts " << counts.conflicts << "\n";
  return counts.problems == 0 ? kToolSuccess : kToolProblems;
}

}  // namespace phonedb
