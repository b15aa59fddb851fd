// The screen session: what the form and the editor work with on top of an entry session. The
// console, the keyboard and the printer, the current entry shown on the form and where the
// editor stands in it.
#pragma once

#include "entry/configuration.h"
#include "entry/entry_session.h"
#include "form/editor_state.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/printer.h"

namespace phonedb {

struct ScreenSession {
  ScreenSession(Console& screenConsole, Keyboard& keys, Printer& listingPrinter,
                EntrySession& entrySession)
      : console(screenConsole), keyboard(keys), printer(listingPrinter), entries(entrySession) {}
  ScreenSession(const ScreenSession&) = delete;
  ScreenSession& operator=(const ScreenSession&) = delete;

  Console& console;
  Keyboard& keyboard;
  Printer& printer;
  EntrySession& entries;

  EntryFields entry;   // the one current entry, a value per field of the table
  EditorState editor;  // set afresh each time the editor opens
};

}  // namespace phonedb
