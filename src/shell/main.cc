// The program on a real terminal: the terminal console and keyboard, the printer device and
// the system clock, in the current directory.
#include <cstdio>
#include <string>

#include "platform/device_printer.h"
#include "platform/system_clock.h"
#include "platform/terminal_console.h"
#include "platform/terminal_keyboard.h"
#include "shell/application.h"

namespace {

// A stop asked for by a signal at a key wait: the store is closed as at an orderly end, and
// its complaint, if any, is left for the restored terminal.
void CloseOnStop(phonedb::Program& program) {
  phonedb::StoreStatus status = phonedb::CloseStore(program);
  if (status < 0) program.console.WriteLine("CLOSE SOFTWARE ERROR DETECTED");
  if (status > 0) program.console.WriteLine("Database file not closed properly");
}

}  // namespace

int main() {
  phonedb::TerminalConsole console;
  std::string problem;
  if (!console.Start(problem)) {
    std::fprintf(stderr, "phonedb: %s\n", problem.c_str());
    return 1;
  }
  phonedb::TerminalKeyboard keyboard(console);
  phonedb::DevicePrinter printer;
  phonedb::SystemClock clock;
  phonedb::Program program({console, keyboard, printer, clock, "."});
  keyboard.SetStopHandler([&program] { CloseOnStop(program); });
  int status = phonedb::RunApplication(program);
  console.Restore();
  return status;
}
