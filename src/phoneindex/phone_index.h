// The telephone-number index "phno2key.txt": it maps each telephone number held by a stored
// entry (phone lines 1 to 3 and fax) to the entry's key, so an entry can be found by number.
// The entry write and purge keep it in step; the look-up by number searches it. The file is
// opened and closed inside each operation and never stays open between them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "phoneindex/index_build.h"
#include "phoneindex/index_changes.h"
#include "phoneindex/index_file.h"

namespace phonedb {

// What a look-up by number found.
enum class LookupStatus {
  kNoNumbers,     // the index holds no records
  kNoSuchNumber,  // no record holds the number
  kFound,         // `key` is the key the record to show names
};

struct NumberLookup {
  LookupStatus status = LookupStatus::kNoNumbers;
  std::string key;
};

class PhoneIndex {
 public:
  // `directory` holds "phno2key.txt" and, during a removal, "phno2key.tmp"; the program
  // passes ".".
  explicit PhoneIndex(std::string directory);

  // Where the index lives: "phno2key.txt" and the temporary "phno2key.tmp" in the directory.
  std::string FilePath() const { return directory_ + "/phno2key.txt"; }
  std::string TemporaryFilePath() const { return directory_ + "/phno2key.tmp"; }

  // Opens the index for a look-up by number (an absent file reads as empty). See IndexFile for
  // the search and the reads.
  IndexFile OpenForLookup() const;

  // Adds a record (number, key) for each of the four numbers (phone lines 1 to 3, then fax)
  // that the index does not hold under this key yet: after every record whose number is less
  // than or equal to it and before the first with a larger number, so records with the same
  // number keep the order they were added in. `key` is the entry key (upper case; cut or
  // blank-filled to 10). Each number is ten digits or ten blanks; blanks, and anything that
  // is not ten digits, add nothing. A number the same entry repeats is added once. The index
  // takes any number of records. Creates the file when needed and leaves none behind when the index
  // stays empty.
  void AddEntryNumbers(const std::string& key, const std::array<std::string, 4>& numbers);

  // Removes the record (number, key) of each of the four numbers (phone lines 1 to 3, then
  // fax, as the entry's stored image holds them). Only ten digits name a number; anything else
  // (the empty text for an area without one) names none. When none is a number nothing
  // happens; otherwise `lastLookupNumber` is emptied, and the index is rewritten through
  // "phno2key.tmp" when a record goes, or deleted when it is left without records. Numbers the
  // index does not hold under this key change nothing.
  void RemoveEntryNumbers(const std::string& key, const std::array<std::string, 4>& numbers);

  // Called before the store is changed, so that a full disk stops a change before anything is
  // written rather than halfway: makes sure the index can take one entry's numbers (four
  // records more) and, with `rewrites`, a rewrite of the whole file through "phno2key.tmp";
  // a folder or an index the program may not write is found here too.
  // The growth of an existing file is reserved (its length kept); the room for a new file or
  // a rewrite is checked against the file system's free space. A full disk ends the program
  // (FatalSystemError) with nothing written.
  void ReserveRoom(bool rewrites) const;

  // Many entry changes made as one change of the store: from HoldFlushes on, the index's
  // changes are not flushed one by one; FlushHeld flushes the file and its folder once (in the
  // build that flushes) and ends the holding. Nothing is held at the start.
  void HoldFlushes() { holdFlushes_ = true; }
  void FlushHeld();

  // Replaces the whole index with `records`: sorted by number, records with equal numbers in
  // the order given, each (number, key) pair once; a record whose number is not ten digits is
  // left out, keys are cut or blank-filled to 10. The new index is written whole to
  // "phno2key.tmp" and renamed over "phno2key.txt", so a stop of the process leaves the old
  // index or the new one; with no records left the index file is deleted. Empties the look-up
  // memory.
  void ReplaceRecords(std::vector<IndexRecord> records);

  // The same for an index built whole (a rebuild from the store): the records `build` holds
  // become the index, as ReplaceRecords would write them. When the file already holds exactly
  // those bytes it is not written again, only flushed as a rewrite would have been (in the
  // build that flushes, unless held), and a "phno2key.tmp" that a stopped rewrite left behind
  // is removed.
  void ReplaceWithBuild(IndexBuild& build);

  // Makes the records of `keys` (sorted, each once; fitted to 10) exactly `records`, whose keys
  // must be among them, and leaves the records of other keys as they stand: every record of
  // those keys is taken out and each of `records` put in after the records of smaller numbers
  // and, among those of its number, before the first of a greater key (where a rebuild puts
  // it). A record whose number is not ten digits is left out. When that changes the index it is
  // rewritten whole (as ReplaceRecords writes it), and the look-up memory is emptied; otherwise
  // only a "phno2key.tmp" that a stopped rewrite left behind is removed.
  void ReplaceKeyRecords(const std::vector<std::string>& keys, std::vector<IndexRecord> records);

  // Replacing the index in two steps, for a change that replaces the store file as well: the
  // new records go whole to "phno2key.new" first (StageRecords: sorted and kept as
  // ReplaceRecords keeps them; an empty file for none), and CommitStaged then puts that file
  // in the index's place (or deletes both when it holds no records). DropStaged removes a
  // staged file without using it. Between the steps the index is the old one.
  std::string StagedFilePath() const { return directory_ + "/phno2key.new"; }
  void StageRecords(std::vector<IndexRecord> records);
  bool StagedPresent() const;
  void CommitStaged();
  void DropStaged();

  // Every record of the index in file order, read in one go (none for an absent file).
  std::vector<IndexRecord> ReadAllRecords() const;
  // The same as the file's bytes, 23 a record, a last record held in part filled as a blank
  // record fills it (IndexFile::RecordCount); empty for an absent file. A file of whole records
  // is mapped in place, not copied (IndexBytes): read it so only under the store's lock.
  IndexBytes ReadFileBytes() const;
  // Replaces the whole index with the records `changes` holds, as ReplaceRecords writes them;
  // the unchanged runs of the records read are written from where they are, not gathered.
  void ReplaceWithChanges(const IndexChanges& changes);

  // The look-up by number: for `number` (ten digits), the key of the entry to show. A number
  // other than the one looked up last gives the record the search stops on; the number looked up
  // last gives the record after the one shown then, and after the last of the number's records
  // the first of them again. A look-up that finds its number sets the look-up memory.
  [[nodiscard]] NumberLookup LookUpNumber(const std::string& number);

  // Look-up memory of the look-up by number: the number and record position of the last look-up
  // that found its number; empty and 0 at the start.
  std::string lastLookupNumber;
  int64_t lastLookupPosition = 0;

 private:
  IndexFile Open() const;
  // Flushes the index file (when there is one) and its folder to the device.
  void FlushFileAndFolder() const;
  // Removes what a rewrite stopped before its rename left behind, which is not the index.
  void RemoveStoppedRewrite() const;
  // The records as the index holds them: sorted by number (equal numbers in the order given),
  // each pair once, ten-digit numbers only, keys fitted to 10.
  static std::vector<IndexRecord> InIndexOrder(std::vector<IndexRecord> records);
  // One number of AddEntryNumbers / RemoveEntryNumbers, on the open file.
  static void AddNumber(IndexFile& file, const std::string& number, const std::string& key);
  static void RemoveNumber(IndexFile& file, const std::string& number, const std::string& key);
  // The position of the record LookUpNumber shows for `number`, found at `position`.
  int64_t ChooseRecord(IndexFile& file, const std::string& number, int64_t position);

  std::string directory_;
  bool holdFlushes_ = false;
};

}  // namespace phonedb
