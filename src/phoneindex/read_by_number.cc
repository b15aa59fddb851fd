// F6: the entry of a telephone number typed into the KEY field, found through the index.
// Pressing F6 again with the same number shows the next entry with that number, and after
// the last one the first again.
#include "core/text_rules.h"
#include "editor/editor_commands.h"
#include "form/entry_form.h"
#include "record/entry_operations.h"

namespace phonedb {

namespace {

void Report(Program& program, const char* text) {
  ClearStatusLine(program);
  program.console.Write(text);
  ReturnToEditorCursor(program);
}

// The first record of the run of `number` at or before `position`.
int FirstOfRun(IndexFile& file, const std::string& number, int position) {
  file.Read(position);
  while (file.Current().number == number && position > 1) file.Read(--position);
  if (file.Current().number != number) file.Read(++position);
  return position;
}

// The record to show for `number`, found at `position`: the search result for a new number;
// for the number looked up last, the record after the one shown then, or the first of the
// run after its last record.
int ChooseRecord(PhoneIndex& index, IndexFile& file, const std::string& number, int position) {
  if (number != index.lastLookupNumber) {
    index.lastLookupNumber = number;
    index.lastLookupPosition = position;
    return position;
  }
  int next = index.lastLookupPosition + 1;
  if (next <= file.RecordCount()) {
    file.Read(next);
    if (file.Current().number == number) return index.lastLookupPosition = next;
  }
  return index.lastLookupPosition = FirstOfRun(file, number, next - 1);
}

void ShowEntryOfRecord(Program& program, const IndexRecord& record) {
  program.searchKey = record.key;
  StoreStatus status = FetchEntry(program, kReadByKey);
  if (status == 0) {
    ClearStatusLine(program);
    program.console.Write("Read successful");
    ShowAllFields(program);
  } else {
    Report(program, status < 0 ? "READ SOFTWARE ERROR" : "Read not successful");
  }
}

}  // namespace

void ReadByNumberCommand(Program& program) {
  const std::string number = NormalizePhoneNumber(program.entry[0]).digits;
  if (number.size() != 10) {
    Report(program, "10-digit area code + no?");
    return;
  }
  ShowStatus(program, "Searching...");
  IndexFile file = program.index.OpenForLookup();
  if (file.RecordCount() < 1) {
    Report(program, "No numbers available");
  } else {
    int position = file.FindNumber(number);
    if (file.Current().number != number) {
      Report(program, "No such number found");
    } else {
      file.Read(ChooseRecord(program.index, file, number, position));
      ShowEntryOfRecord(program, file.Current());
    }
  }
  file.Close();
}

}  // namespace phonedb
