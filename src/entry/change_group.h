// Many entry writes made as few changes of the store, for the jobs that write many entries at
// once (an import): what a change flushes to the device (the journal, the store, the index and
// their folder) is then paid once a group instead of once an entry. A group ends after
// `groupSize` entries or once `groupSeconds` have passed since it began, whichever comes first,
// and when the ChangeGroup ends; the entry writes and purges made meanwhile join its change. A
// stop or a power cut loses at most the group in flight: the next opening undoes it whole and
// tells so (RecordStore::RecoveredAtOpen).
#pragma once

#include <chrono>

#include "phoneindex/phone_index.h"
#include "store/record_store.h"

namespace phonedb {

class ChangeGroup {
 public:
  static constexpr int kGroupSize = 500;
  static constexpr double kGroupSeconds = 1.0;

  // Begins the first group on the open store.
  ChangeGroup(RecordStore& store, PhoneIndex& index, int groupSize = kGroupSize,
              double groupSeconds = kGroupSeconds);
  // Ends the group in flight.
  ~ChangeGroup();
  ChangeGroup(const ChangeGroup&) = delete;
  ChangeGroup& operator=(const ChangeGroup&) = delete;

  // After each entry: ends the group when it is full or old and begins the next.
  void Counted();
  // Ends the group in flight; nothing is grouped afterwards.
  void End();

  // Groups ended so far.
  long Groups() const { return groups_; }

 private:
  void Begin();

  RecordStore& store_;
  PhoneIndex& index_;
  int groupSize_;
  std::chrono::duration<double> groupTime_;
  bool open_ = false;
  int entries_ = 0;
  long groups_ = 0;
  std::chrono::steady_clock::time_point began_;
};

}  // namespace phonedb
