// Many changes of the phone-number index made in memory, for jobs that change many entries at
// once (an import): the records are read once, changed here as AddEntryNumbers and
// RemoveEntryNumbers would change the file, and written once (PhoneIndex::ReplaceWithChanges).
// The records read stay as the file's bytes, in the form the index is written in (a file in
// that form is kept mapped where it lies, one not in it is brought into it once, when read);
// the changes are noted one by one and worked out against those bytes only when the file's new
// bytes are asked for, so that a few changes to a large index cost little beyond reading it and
// writing its unchanged runs from where they lie, and many changes to a small one cost one
// sort of what changed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "phoneindex/index_file.h"

namespace phonedb {

class IndexChanges {
 public:
  // Starts from `records`, the index as its file holds them (in file order).
  explicit IndexChanges(const std::vector<IndexRecord>& records);
  // Starts from the bytes of the index file (PhoneIndex::ReadFileBytes), records of 23 bytes.
  explicit IndexChanges(IndexBytes fileBytes);
  explicit IndexChanges(std::string fileBytes);

  // What PhoneIndex::AddEntryNumbers and RemoveEntryNumbers do to the file, done here: a
  // record for each ten-digit number not yet held under the key; the record of each ten-digit
  // number under the key taken out. Keys are cut or blank-filled to 10.
  void AddEntryNumbers(std::string_view key, const std::array<std::string, 4>& numbers);
  void RemoveEntryNumbers(std::string_view key, const std::array<std::string, 4>& numbers);

  // The index file's bytes for the records now held: by number, the records of one number in
  // the order they were added (those read first), each (number, key) pair once, numbers of
  // ten digits only; what PhoneIndex::ReplaceRecords writes for them.
  std::string FileBytes() const;
  // The same bytes as pieces to be written one after another: runs of the records read and
  // the records added, which `added` holds. They stay valid while this IndexChanges and the
  // Pieces do, unchanged.
  struct Pieces {
    std::vector<std::string_view> runs;
    std::unique_ptr<char[]> added;

    size_t Size() const;  // the bytes of all the runs
  };
  Pieces FilePieces() const;
  // The same records one by one.
  std::vector<IndexRecord> Records() const;

 private:
  using Key = std::array<char, IndexFile::kKeyLength>;
  // One addition or removal of a (number, key) pair, the `order`th change made.
  struct Change {
    uint64_t number = 0;
    Key key{};
    bool adds = false;
    uint32_t order = 0;
  };
  // A pair held at the end that the records read do not hold, added as change `order`; it goes
  // in before the record read at `place`, the first of a greater number.
  struct Addition {
    uint64_t number = 0;
    Key key{};
    uint32_t order = 0;
    size_t place = 0;
  };
  // What the changes come to: the places of the records read that are taken out, ascending,
  // and the pairs added, by number and then in the order they were added.
  struct Outcome {
    std::vector<size_t> removed;
    std::vector<Addition> added;
  };

  void Note(std::string_view key, const std::array<std::string, 4>& numbers, bool adds);
  Outcome WorkOut() const;
  std::string_view Base() const { return base_.View(); }
  size_t BaseCount() const { return Base().size() / IndexFile::kRecordLength; }
  // The place of the first record read whose number is above `digits` (ten digits), looked
  // for from `from` on (the records before it are not above).
  size_t EndOfNumber(std::string_view digits, size_t from) const;
  // The place of the record read that holds (`digits`, `key`); BaseCount() when none does.
  // Looked for from `from` on as EndOfNumber looks; `from` is then moved to the end of the
  // number's records read (EndOfNumber).
  size_t FindInBase(std::string_view digits, const Key& key, size_t& from) const;

  IndexBytes base_;  // the records read, as the index is written: sorted, sound, each once
  std::vector<Change> changes_;
};

}  // namespace phonedb
