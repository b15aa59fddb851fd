#include "tool/tool_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "entry/configuration_table.h"
#include "entry/entry_image.h"
#include "entry/open_session.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"
#include "form/console_store_diagnostics.h"
#include "support/directory_check.h"
#include "support/program_fixture.h"
#include "tool/run_tool.h"

namespace phonedb::testing {

std::vector<SampleEntry> SampleEntries() {
  return {
      {{0, "muller"},
       {1, "M\x81ller"},  // ü
       {2, "J\x94rg"},    // ö
       {3, "Anna"},
       {4, "Maria"},
       {5, "12A"},
       {6, "Rue Saint-Andr\x82"},  // é
       {7, "Avenue"},
       {8, "4"},
       {9,
        "Montr\x82"
        "al"},
       {10, "Outremont"},
       {11,
        "Greater Montr\x82"
        "al"},
       {12, "QC"},
       {13, "Canada"},
       {14, "H2X 1Y4"},
       {15, "(514) 555-1234"},
       {16, "514 555 2000"},
       {17, "514.555.3000"},
       {18, "5145559999"},
       {20, "SMITH"},
       {24, "OLD KEY"},
       {29, "Met at the caf\x82; likes \"tea\", not coffee."}},
      {{0, "SMITH"},
       {1, "Smith"},
       {2, "John"},
       {5, "221"},
       {6, "Baker"},
       {7, "ST"},
       {9, "London"},
       {13, "United Kingdom"},
       {15, "416-555-1234"},
       {29, "call after 6"}},
      {{0, "KEYONLY"}},
      {{0, "zed"}, {1, "Zedd"}, {7, "D"}, {6, "Long Road"}, {18, "416 555 1234"}},
  };
}

void WriteEntries(const std::string& directory, const std::vector<SampleEntry>& entries,
                  FixedClock& clock) {
  ScreenBuffer screen;
  ScriptedKeyboard keyboard;
  MemoryPrinter printer;
  Program program(Services{screen, keyboard, printer, clock, directory});
  LoadConfiguration(program, ShippedConfigurationItems());
  ASSERT_EQ(OpenSession(program.entries), StoreStatus::kOk);
  for (const SampleEntry& sample : entries) {
    program.screen.entry = BlankEntry(program.entries.fields);
    for (const auto& [field, text] : sample) {
      program.screen.entry[field] = FitToWidth(text, program.entries.fields[field].width);
    }
    ASSERT_EQ(WriteEntry(program.entries, program.screen.entry).status, EntryStatus::kDone)
        << sample.at(0);
  }
  program.entries.store.CloseFile();
}

std::vector<std::string> StoredRecords(const std::string& directory, bool withoutDate) {
  std::vector<std::string> records;
  if (!FileExists(directory + "/database")) return records;
  ScreenBuffer screen;
  ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(directory, storeDiagnostics);
  if (store.OpenStore(StoreLock::kShared) != StoreStatus::kOk) return {"cannot open"};
  std::string key = NullKey();
  const int table = 1;
  while (store.ReadNextRecord(table, key) == StoreStatus::kOk) {
    std::string record = store.ExtractString(RecordStore::kRecordAreaAddress, 393);
    if (withoutDate) record.replace(kWeekdayOffset, kDateBytesLength, kDateBytesLength, '.');
    records.push_back(key + "|" + record);
  }
  return records;
}

CommandResult RunToolHere(const std::vector<std::string>& args, FixedClock& clock) {
  std::ostringstream out;
  std::ostringstream err;
  CommandResult result;
  result.exitStatus = RunToolCommandLine(args, out, err, clock);
  result.out = out.str();
  result.err = err.str();
  return result;
}

CommandResult RunToolBinary(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> argv = {PHONEDB_TOOL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, input);
}

std::string DirectoryProblemsOf(const std::string& directory) {
  ScreenBuffer screen;
  ScriptedKeyboard keyboard;
  MemoryPrinter printer;
  FixedClock clock;
  Program program(Services{screen, keyboard, printer, clock, directory});
  LoadConfiguration(program, ShippedConfigurationItems());
  if (OpenSession(program.entries) != StoreStatus::kOk) return "the store cannot be opened";
  return DirectoryProblems(program);
}

}  // namespace phonedb::testing
