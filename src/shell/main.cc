// The program on a real terminal: the terminal console and keyboard, the printer device and
// the system clock, in the current directory.
#include <cstdio>
#include <string>

#include "platform/device_printer.h"
#include "platform/system_clock.h"
#include "platform/terminal_console.h"
#include "platform/terminal_keyboard.h"
#include "shell/application.h"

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
  // A stop asked for by a signal at a key wait ends the run as "3" does.
  keyboard.SetStopHandler([&program] { phonedb::Shutdown(program); });
  int status = phonedb::RunApplication(program);
  console.Restore();
  return status;
}
