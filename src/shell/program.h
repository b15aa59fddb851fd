// The one context of a run: the entry session, the screen session over it and the menu's
// last choice, so a test can build a whole program around a screen model, a scripted
// keyboard, an in-memory printer and a fixed date.
#pragma once

#include <string>

#include "entry/entry_session.h"
#include "form/console_store_diagnostics.h"
#include "form/screen_session.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/printer.h"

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
      : storeDiagnostics(services.console),
        entries(storeDiagnostics, services.clock, services.directory),
        screen(services.console, services.keyboard, services.printer, entries) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  ConsoleStoreDiagnostics storeDiagnostics;  // the store's lines on the screen
  EntrySession entries;
  ScreenSession screen;
  std::string menuKey;  // the last key the main menu accepted: "1", "2" or "3"
};

}  // namespace phonedb
