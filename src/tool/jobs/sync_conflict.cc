#include "tool/jobs/sync_conflict.h"

#include "entry/entry_image.h"

namespace phonedb {

int EntryDateOf(std::string_view image) {
  if (image.size() < static_cast<size_t>(kEntryImageLength)) return 0;
  auto byte = [&](int offset) { return static_cast<unsigned char>(image[offset]); };
  int month = byte(kMonthOffset);
  int day = byte(kDayOffset);
  int year = byte(kCenturyOffset) * 100 + byte(kYearInCenturyOffset);
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  return year * 10000 + month * 100 + day;
}

int RevisionDateOf(const VCard& card) {
  for (const VCardProperty& property : card.properties) {
    if (property.name != "REV") continue;
    std::string digits;
    for (char c : property.value) {
      if (c == 'T' || c == 't') break;
      if (c >= '0' && c <= '9') digits += c;
    }
    return digits.size() == 8 ? std::stoi(digits) : 0;
  }
  return 0;
}

SyncWinner NewerSide(int entryDate, int cardDate) {
  return cardDate > entryDate ? SyncWinner::kCard : SyncWinner::kEntry;
}

std::string ConflictFolderOf(const std::string& vdir) {
  std::string folder = vdir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + ".conflict";
}

}  // namespace phonedb
