// The program's main line: start-up, the main menu and shutdown.
#pragma once

#include "entry/configuration_table.h"
#include "entry/open_session.h"
#include "shell/program.h"

namespace phonedb {

// The exit status of a run whose store could not be opened.
inline constexpr int kOpenFailedStatus = 1;

// Start-up, the menu loop until "3", shutdown. Answers the exit status: 0 after "3",
// kOpenFailedStatus when the store cannot be opened (its message on the screen, and the
// reason in `openProblem` when given, for standard error once the terminal is back). A
// configuration table the program cannot use ends the program through FatalError.
[[nodiscard]] int RunApplication(
    Program& program, const std::vector<std::string>& items = ShippedConfigurationItems(),
    std::string* openProblem = nullptr);

// Closes the store at exit.
[[nodiscard]] StoreStatus CloseStore(Program& program);
// The end of a run: a blank screen in plainColour, the store closed, and a message at
// row 1 when the store did not close cleanly.
void Shutdown(Program& program);
// The "DATABASE MANAGER" screen, leaving the cursor after the prompt (row 16, column 51).
void DrawMainMenu(Program& program);

}  // namespace phonedb
