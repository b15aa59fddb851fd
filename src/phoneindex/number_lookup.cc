// The look-up by number: which record of the index to show, and the look-up memory that
// lets a repeated look-up of the same number step through all of its records.
#include "phoneindex/phone_index.h"

namespace phonedb {

namespace {

// The first record of the run of `number` at or before `position`.
int64_t FirstOfRun(IndexFile& file, const std::string& number, int64_t position) {
  file.Read(position);
  while (file.Current().number == number && position > 1) file.Read(--position);
  if (file.Current().number != number) file.Read(++position);
  return position;
}

}  // namespace

int64_t PhoneIndex::ChooseRecord(IndexFile& file, const std::string& number, int64_t position) {
  if (number != lastLookupNumber) {
    lastLookupNumber = number;
    lastLookupPosition = position;
    return position;
  }
  int64_t next = lastLookupPosition + 1;
  if (next <= file.RecordCount()) {
    file.Read(next);
    if (file.Current().number == number) return lastLookupPosition = next;
  }
  return lastLookupPosition = FirstOfRun(file, number, next - 1);
}

NumberLookup PhoneIndex::LookUpNumber(const std::string& number) {
  NumberLookup lookup;
  IndexFile file = OpenForLookup();
  if (file.RecordCount() < 1) {
    lookup.status = LookupStatus::kNoNumbers;
  } else {
    int64_t position = file.FindNumber(number);
    if (file.Current().number != number) {
      lookup.status = LookupStatus::kNoSuchNumber;
    } else {
      file.Read(ChooseRecord(file, number, position));
      lookup.status = LookupStatus::kFound;
      lookup.key = file.Current().key;
    }
  }
  file.Close();
  return lookup;
}

}  // namespace phonedb
