// The program's main line: start-up, the main menu and shutdown.
#pragma once

#include "core/program.h"
#include "shell/configuration.h"

namespace phonedb {

// Start-up, the menu loop until "3", shutdown. Answers the exit status: 0 after every orderly
// end, the two open failures included. A configuration table the program cannot use ends the
// program through FatalError.
int RunApplication(Program& program,
                   const std::vector<std::string>& items = ShippedConfigurationItems());

// Opens or creates the store file and makes sure the entries' table exists.
StoreStatus OpenSession(Program& program);
// Closes the store at exit.
StoreStatus CloseStore(Program& program);
// The end of a run: a blank screen in plainColour, the store closed, and a message at
// row 1 when the store did not close cleanly.
void Shutdown(Program& program);
// The "DATABASE MANAGER" screen, leaving the cursor after the prompt (row 16, column 51).
void DrawMainMenu(Program& program);

}  // namespace phonedb
