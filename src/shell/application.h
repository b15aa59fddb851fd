// The program's main line: start-up, the main menu and shutdown.
#pragma once

#include "core/program.h"
#include "shell/configuration.h"

namespace phonedb {

// The exit status of a run whose store could not be opened.
inline constexpr int kOpenFailedStatus = 1;

// Start-up, the menu loop until "3", shutdown. Answers the exit status: 0 after "3",
// kOpenFailedStatus when the store cannot be opened (its message on the screen, and the
// reason in `openProblem` when given, for standard error once the terminal is back). A
// configuration table the program cannot use ends the program through FatalError.
int RunApplication(Program& program,
                   const std::vector<std::string>& items = ShippedConfigurationItems(),
                   std::string* openProblem = nullptr);

// Opens or creates the store file and makes sure the entries' table exists with the key
// length 10 and the configuration's record length. 0; positive when the store cannot be
// opened (another program holds it, a file of another block size) or the table cannot be
// defined; negative for a damaged store, one whose table has other lengths among them. The
// reason for a status other than 0 goes to `problem` when given.
StoreStatus OpenSession(Program& program, std::string* problem = nullptr);
// Closes the store at exit.
StoreStatus CloseStore(Program& program);
// The end of a run: a blank screen in plainColour, the store closed, and a message at
// row 1 when the store did not close cleanly.
void Shutdown(Program& program);
// The "DATABASE MANAGER" screen, leaving the cursor after the prompt (row 16, column 51).
void DrawMainMenu(Program& program);

}  // namespace phonedb
