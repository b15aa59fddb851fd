#include "editor/read_by_number_command.h"

#include "editor/entry_of_key.h"
#include "entry/text_rules.h"
#include "form/entry_form.h"

namespace phonedb {

void ReadByNumberCommand(ScreenSession& screen) {
  const std::string number = NormalizePhoneNumber(screen.entry[0]).digits;
  if (number.size() != 10) {
    ReportStatus(screen, "10-digit area code + no?");
    return;
  }
  ShowStatus(screen, "Searching...");
  NumberLookup lookup = screen.entries.index.LookUpNumber(number);
  switch (lookup.status) {
    case LookupStatus::kNoNumbers:
      ReportStatus(screen, "No numbers available");
      break;
    case LookupStatus::kNoSuchNumber:
      ReportStatus(screen, "No such number found");
      break;
    case LookupStatus::kFound:
      ShowEntryOfKey(screen, lookup.key);
      break;
  }
}

}  // namespace phonedb
