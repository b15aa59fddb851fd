#include "shell/application.h"

#include "editor/entry_editor.h"
#include "entry/entry_image.h"
#include "form/frame.h"
#include "output/print_entries.h"
#include "platform/fatal.h"

namespace phonedb {

namespace {

// The main menu's frame.
void DrawFrame(Console& console) {
  DrawBox(console, 8, 27, 18, 54);
}

// Waits for "1", "2" or "3"; every other key is dropped without echo.
std::string WaitForMenuChoice(Program& program) {
  for (;;) {
    std::string key = program.screen.keyboard.WaitKey();
    if (key == "1" || key == "2" || key == "3") return key;
  }
}

void RunMainMenu(Program& program) {
  Console& console = program.screen.console;
  for (;;) {
    DrawMainMenu(program);
    program.menuKey = WaitForMenuChoice(program);
    console.SetColour(program.entries.config.highlightColour);
    console.WriteLine(program.menuKey);
    console.SetColour(program.entries.config.normalColour);
    if (program.menuKey == "3") return;
    if (program.menuKey == "1" && program.entries.config.editorEnabled) {
      RunEntryEditor(program.screen);
    } else if (program.menuKey == "2") {
      console.SetColour(program.entries.config.plainColour);
      PrintAllEntries(program.screen);
      console.SetColour(program.entries.config.normalColour);
    }
  }
}

}  // namespace

StoreStatus CloseStore(Program& program) {
  StoreStatus status = program.entries.store.CloseTable();
  if (status != StoreStatus::kOk) return status;
  program.entries.store.CloseFile();
  return StoreStatus::kOk;
}

void DrawMainMenu(Program& program) {
  Console& console = program.screen.console;
  console.Clear();
  console.Locate(4, 33);
  console.WriteLine("DATABASE MANAGER");
  const std::string& title = program.entries.config.title;
  console.Locate(6, (80 - static_cast<int>(title.size())) / 2 + 1);
  console.Write(title);
  DrawFrame(console);
  console.Locate(10, 29);
  console.Write("1. MAKE/EDIT ENTRIES");
  console.Locate(12, 29);
  console.Write("2. PRINT ENTRIES");
  console.Locate(14, 29);
  console.Write("3. EXIT");
  console.Locate(16, 29);
  console.Write("TYPE A '1','2' OR '3'>");
}

void Shutdown(Program& program) {
  Console& console = program.screen.console;
  console.SetColour(program.entries.config.plainColour);
  console.Clear();
  console.Locate(1, 1);
  StoreStatus status = CloseStore(program);
  if (IsSoftwareError(status)) console.WriteLine("CLOSE SOFTWARE ERROR DETECTED");
  if (IsRefusal(status)) console.WriteLine("Database file not closed properly");
}

int RunApplication(Program& program, const std::vector<std::string>& items,
                   std::string* openProblem) {
  EntrySession& entries = program.entries;
  CheckResult<> loaded = LoadConfiguration(items, entries.config, entries.fields);
  if (!loaded.Passed()) FatalError("unusable configuration table: " + loaded.Reason());
  Console& console = program.screen.console;
  console.SetColour(entries.config.normalColour);
  console.Clear();
  console.Locate(13, 34);
  console.ShowCursor(true, true);
  console.Write("INITIALIZING...");
  program.screen.entry = BlankEntry(entries.fields);

  StoreStatus status = OpenSession(entries, openProblem);
  if (status != StoreStatus::kOk) {
    console.Clear();
    console.Locate(1, 1);
    console.WriteLine(IsSoftwareError(status) ? "OPEN SOFTWARE ERROR DETECTED"
                                              : "Database file cannot be opened");
    return kOpenFailedStatus;
  }
  RunMainMenu(program);
  Shutdown(program);
  return 0;
}

}  // namespace phonedb
