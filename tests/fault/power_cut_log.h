// The log of file-changing calls the power-cut recorder (power_cut_recorder.cc) writes, and
// the states of the directory a power cut during those calls could leave.
//
// The model of the disk: a file's bytes reach it only when a flush of that file follows them
// (fdatasync or fsync); a name (a creation, a rename, a removal) only when a flush of the
// directory follows it. What was not flushed before the cut may or may not have reached the
// disk: any subset of the unflushed writes, sector by sector (512 bytes), and of the unflushed
// cuts and reservations of lengths, and a prefix of the unflushed name changes (a journalling
// file system keeps them in order). Every flushed call is in every state.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace phonedb::testing {

enum class PowerCutOp : uint8_t {
  kCreate = 1,     // name: a new file, numbered `file`
  kWrite = 2,      // data written to `file` at offset `value`
  kTruncate = 3,   // `file` cut (or grown) to length `value`
  kReserve = 4,    // `file` made at least `value` long (posix_fallocate)
  kFlushFile = 5,  // `file` flushed to the device
  kFlushDirectory = 6,
  kRename = 7,  // name renamed to name2
  kRemove = 8,  // name removed
  kNote = 9,    // data written to a pipe or a device: the workload's progress
};

struct LoggedCall {
  PowerCutOp op = PowerCutOp::kNote;
  uint32_t file = 0;
  int64_t value = 0;
  std::string name;
  std::string name2;
  std::string data;
};

// Reads the recorder's log; an empty list when it cannot be read whole.
std::vector<LoggedCall> ReadPowerCutLog(const std::string& path);

// The directory's files by name.
using DirectoryState = std::map<std::string, std::string>;

class PowerCutStates {
 public:
  explicit PowerCutStates(std::vector<LoggedCall> calls);

  size_t CallCount() const { return calls_.size(); }
  // The workload's steps begun and finished before call `cut`: the highest numbers of the
  // "B n" and "E n" notes, -1 for none.
  int BegunBefore(size_t cut) const;
  int FinishedBefore(size_t cut) const;

  // The state a cut just before call `cut` leaves: every call before it that was flushed
  // before it, and of the others what `keep` chooses. With kNone nothing unflushed, with kAll
  // everything, with kRandom each unflushed sector and length change with even odds and a
  // prefix of random length of the unflushed name changes.
  enum class Keep { kNone, kAll, kRandom };
  DirectoryState StateAt(size_t cut, Keep keep, std::mt19937& random) const;

 private:
  bool Flushed(size_t call, size_t cut) const { return flushedBy_[call] < cut; }

  std::vector<LoggedCall> calls_;
  // For each call, the call that flushes it (the next flush of its file, or of the directory
  // for a name change); calls_.size() when none does. Notes and flushes: 0.
  std::vector<size_t> flushedBy_;
  std::vector<int> begun_;     // before each call
  std::vector<int> finished_;  // before each call
};

}  // namespace phonedb::testing
