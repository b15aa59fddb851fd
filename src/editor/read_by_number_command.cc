#include "editor/read_by_number_command.h"

#include "core/text_rules.h"
#include "entry/entry_operations.h"
#include "form/entry_form.h"

namespace phonedb {

namespace {

void ShowEntryOfKey(Program& program, const std::string& key) {
  StoreStatus status = FetchEntry(program, kReadByKey, key);
  if (status == StoreStatus::kOk) {
    ReportStatus(program, "Read successful");
    ShowAllFields(program);
  } else {
    ReportStatus(program, IsSoftwareError(status) ? "READ SOFTWARE ERROR" : "Read not successful");
  }
}

}  // namespace

void ReadByNumberCommand(Program& program) {
  const std::string number = NormalizePhoneNumber(program.entry[0]).digits;
  if (number.size() != 10) {
    ReportStatus(program, "10-digit area code + no?");
    return;
  }
  ShowStatus(program, "Searching...");
  NumberLookup lookup = program.index.LookUpNumber(number);
  switch (lookup.status) {
    case LookupStatus::kNoNumbers:
      ReportStatus(program, "No numbers available");
      break;
    case LookupStatus::kNoSuchNumber:
      ReportStatus(program, "No such number found");
      break;
    case LookupStatus::kFound:
      ShowEntryOfKey(program, lookup.key);
      break;
  }
}

}  // namespace phonedb
