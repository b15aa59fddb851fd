#include "shell/arguments.h"

#if !defined(PHONEDB_VERSION) || !defined(PHONEDB_README)
#error "PHONEDB_VERSION and PHONEDB_README are set by the build"
#endif

namespace phonedb {

namespace {

constexpr char kUsageLine[] = "usage: phonedb [--help | --version]";

constexpr char kUsage[] =
    "phonedb: a full-screen name, address and telephone directory for an 80x25 terminal.\n"
    "Start it without arguments in the directory that holds (or is to hold) its files:\n"
    "  database          the entries: a store file of 1024-byte blocks\n"
    "  database-journal  what undoes a change a stop left half done\n"
    "  phno2key.txt      the index of telephone numbers (phno2key.tmp while it is rewritten)\n"
    "  ADDRESS.TXT       the address blocks F7 appends\n"
    "Only one phonedb can use a directory at a time.\n"
    "\n"
    "Main menu: 1 make/edit entries, 2 print entries, 3 exit.\n"
    "Entry form: F1 read the entry whose KEY is typed, F2 write it (adds or replaces),\n"
    "F3 clear the fields (the key stays), F4 purge the entry, F5 read the next entry,\n"
    "F6 find by the telephone number typed into KEY, F7 append the address to ADDRESS.TXT,\n"
    "F8 find by the words typed into KEY (again: the next entry holding them),\n"
    "F10 back to the menu. Arrows, Enter, Backspace and Delete edit. Where the\n"
    "terminal keeps a function key, Esc or Alt with a digit gives F1 to F9 (0: F10).\n"
    "\n"
    "Exit status: 0 after menu choice 3; 1 when the store cannot be opened (the reason\n"
    "follows on standard error) or there is no usable terminal; 2 for a usage error, a\n"
    "file-system error or a store diagnostic; 128+n after signal n.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this text and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "More in the manual page phonedb(1) and in the README: README.md in phonedb's sources,\n"
    "installed as " PHONEDB_README ".\n";

bool IsHelp(const std::string& argument) {
  return argument == "--help" || argument == "-h";
}

bool IsVersion(const std::string& argument) {
  return argument == "--version" || argument == "-V";
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  if (arguments.empty()) return line;
  const std::string& first = arguments.front();
  if (arguments.size() == 1 && IsHelp(first)) {
    line.action = CommandLine::Action::kHelp;
  } else if (arguments.size() == 1 && IsVersion(first)) {
    line.action = CommandLine::Action::kVersion;
  } else {
    line.action = CommandLine::Action::kUsageError;
    std::string what = IsHelp(first) || IsVersion(first) ? "too many arguments"
                                                         : "unknown argument \"" + first + "\"";
    line.error = "phonedb: " + what + " (" + kUsageLine + ")";
  }
  return line;
}

std::string UsageText() {
  return std::string(kUsageLine) + "\n" + kUsage;
}

std::string VersionText() {
  return std::string("phonedb ") + PHONEDB_VERSION + "\n";
}

}  // namespace phonedb
