// The program on a real terminal: the terminal console and keyboard, the printer device and
// the system clock, in the current directory.
//
// Exit statuses: 0 after menu choice 3; 1 when the store cannot be opened (the reason on
// standard error) or there is no usable terminal; 2 for a usage error, a file-system error
// or a store diagnostic; 128 + n after signal n.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/device_printer.h"
#include "platform/system_clock.h"
#include "platform/terminal_console.h"
#include "platform/terminal_keyboard.h"
#include "platform/terminal_signals.h"
#include "shell/application.h"
#include "shell/arguments.h"

namespace {

// Answers the command line's own work (help, version, a usage error) without a terminal or
// a file; -1 when the program is to run.
int AnswerCommandLine(int argc, char** argv) {
  phonedb::CommandLine line =
      phonedb::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case phonedb::CommandLine::Action::kRun:
      return -1;
    case phonedb::CommandLine::Action::kHelp:
      std::fputs(phonedb::UsageText().c_str(), stdout);
      break;
    case phonedb::CommandLine::Action::kVersion:
      std::fputs(phonedb::VersionText().c_str(), stdout);
      break;
    case phonedb::CommandLine::Action::kUsageError:
      std::fprintf(stderr, "%s\n", line.error.c_str());
      return phonedb::kUsageStatus;
  }
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : phonedb::kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
  int answered = AnswerCommandLine(argc, argv);
  if (answered >= 0) return answered;
  phonedb::IgnoreWriteSignals();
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
  std::string openProblem;
  int status = phonedb::RunApplication(program, phonedb::ShippedConfigurationItems(), &openProblem);
  console.Restore();
  if (!openProblem.empty())
    std::fprintf(stderr, "phonedb: cannot open database: %s\n", openProblem.c_str());
  return status;
}
