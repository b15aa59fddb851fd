// The one context of a run: the program-wide records and the services, handed to every
// routine that needs them, so a test can build a whole program around a screen model, a
// scripted keyboard, an in-memory printer and a fixed date.
#pragma once

#include <string>

#include "core/configuration.h"
#include "core/console_store_diagnostics.h"
#include "core/editor_state.h"
#include "phoneindex/phone_index.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "store/record_store.h"

namespace phonedb {

struct Services {
  Console& console;
  Keyboard& keyboard;
  Printer& printer;
  Clock& clock;
  std::string directory;  // where "database", the index and ADDRESS.TXT live
};

struct Program {
  explicit Program(const Services& services)
      : console(services.console),
        keyboard(services.keyboard),
        printer(services.printer),
        clock(services.clock),
        directory(services.directory),
        storeDiagnostics(services.console),
        store(services.directory, storeDiagnostics),
        index(services.directory) {}

  Console& console;
  Keyboard& keyboard;
  Printer& printer;
  Clock& clock;
  std::string directory;

  AppConfig config;
  FieldTable fields;
  EntryFields entry;
  EditorState editor;
  std::string menuKey;  // the last key the main menu accepted: "1", "2" or "3"

  // The store's diagnostic lines go to the console.
  ConsoleStoreDiagnostics storeDiagnostics;
  RecordStore store;
  PhoneIndex index;

  // A path in the program's directory.
  std::string PathOf(const std::string& name) const { return directory + "/" + name; }
};

}  // namespace phonedb
