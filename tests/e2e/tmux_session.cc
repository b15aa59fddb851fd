#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/process_runner.h"

namespace phonedb::e2e {

namespace {

using Clock = std::chrono::steady_clock;
constexpr Timeout kPollInterval{15};
constexpr Timeout kQuietTime{300};
const char kSession[] = "phonedb";

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

bool WriteWhole(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  return quoted + "'";
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    hex.push_back(kDigits[b >> 4]);
    hex.push_back(kDigits[b & 15]);
  }
  return hex;
}

}  // namespace

TmuxSession::TmuxSession(SessionOptions options) : options_(std::move(options)) {}

TmuxSession::~TmuxSession() {
  if (serverStarted_) Tmux({"kill-server"});
  if (pid_ > 0 && !Exists(Control("status"))) {
    // Closing the terminal sends the program SIGHUP; one that outlives it is killed.
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (ProcessAlive(pid_) && Clock::now() < deadline)
      std::this_thread::sleep_for(kPollInterval);
    if (ProcessAlive(pid_)) kill(pid_, SIGKILL);
  }
  if (!control_.empty() && std::getenv("PHONEDB_E2E_KEEP") == nullptr) {
    std::error_code ignored;
    std::filesystem::remove_all(control_, ignored);
  }
}

bool TmuxSession::Tmux(const std::vector<std::string>& arguments, std::string* output) {
  std::vector<std::string> command = {
      "tmux", "-u", "-S", Control("socket"), "-f", Control("tmux.conf")};
  command.insert(command.end(), arguments.begin(), arguments.end());
  int status = RunCommand(command, Control("tmux.err"), output);
  if (status != 0 && error_.empty()) {
    error_ = "tmux " + arguments.front() + " failed: " + ReadWhole(Control("tmux.err"));
  }
  return status == 0;
}

std::map<std::string, std::string> TmuxSession::ProgramEnvironment() const {
  std::map<std::string, std::string> environment = {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
                                                    {"HOME", workDir_},
                                                    {"TERM", options_.term},
                                                    {"LC_ALL", "C.UTF-8"}};
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) environment[name] = value;
  }
  for (const auto& [name, value] : options_.environment) environment[name] = value;
  for (const std::string& name : options_.unset) environment.erase(name);
  return environment;
}

std::string TmuxSession::RunScript() const {
  // @NAME@ stands for a quoted path or command line. The program waits for "go", which Start
  // writes once the program's output is recorded; the inner shell notes the program's pid
  // and becomes the program.
  std::string script = R"(#!/bin/sh
# Runs the program under test and records how it ended.
PATH=/usr/local/bin:/usr/bin:/bin; export PATH
trap 'hungup=1' HUP
trap : INT TERM
# Should the test itself die, the server and the program go after ten minutes.
(trap 'kill $s 2>/dev/null; exit 0' TERM HUP; sleep 600 & s=$!
 wait $s && tmux -S @CONTROL@/socket kill-server) </dev/null >/dev/null 2>&1 &
watchdog=$!
cd @WORK@ || exit 97
stty -g > @CONTROL@/stty.before 2>/dev/null
while [ ! -e @CONTROL@/go ]; do sleep 0.01; done
/usr/bin/env -i @ENVIRONMENT@ /bin/sh -c 'echo $$ > "$0.tmp" && mv "$0.tmp" "$0" && exec "$@"' @CONTROL@/pid @PROGRAM@
status=$?
kill $watchdog 2>/dev/null
stty -g > @CONTROL@/stty.after 2>/dev/null
echo $status > @CONTROL@/status.tmp && mv @CONTROL@/status.tmp @CONTROL@/status
# The pane stays, showing the terminal as the program left it, until the session ends.
[ -z "$hungup" ] && stty -g >/dev/null 2>&1 && exec sleep 600
exit 0
)";
  std::string environment;
  for (const auto& [name, value] : ProgramEnvironment()) {
    environment += (environment.empty() ? "" : " ") + ShellQuote(name + "=" + value);
  }
  std::string program = ShellQuote(options_.program);
  for (const std::string& argument : options_.arguments) program += " " + ShellQuote(argument);
  const std::pair<std::string, std::string> fills[] = {{"@WORK@", ShellQuote(workDir_)},
                                                       {"@CONTROL@", ShellQuote(control_)},
                                                       {"@ENVIRONMENT@", environment},
                                                       {"@PROGRAM@", program}};
  for (const auto& [placeholder, text] : fills) {
    for (size_t at = script.find(placeholder); at != std::string::npos;
         at = script.find(placeholder, at + text.size())) {
      script.replace(at, placeholder.size(), text);
    }
  }
  return script;
}

bool TmuxSession::WriteControlFiles() {
  const std::string configuration =
      "set -g status off\n"
      "set -g history-limit 0\n"
      "set -g default-size " +
      std::to_string(options_.columns) + "x" + std::to_string(options_.rows) + "\n";
  return WriteWhole(Control("tmux.conf"), configuration) &&
         WriteWhole(Control("run.sh"), RunScript());
}

bool TmuxSession::Start() {
  std::string pattern = (std::filesystem::temp_directory_path() / "phonedb-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error_ = std::string("cannot make a temporary directory: ") + std::strerror(errno);
    return false;
  }
  control_ = pattern;
  workDir_ = options_.workDir;
  if (workDir_.empty()) {
    workDir_ = Control("work");
    std::filesystem::create_directory(workDir_);
  }
  if (!WriteControlFiles()) {
    error_ = "cannot write the session's files in " + control_;
    return false;
  }
  serverStarted_ = true;
  if (!Tmux({"new-session", "-d", "-s", kSession, "-x", std::to_string(options_.columns), "-y",
             std::to_string(options_.rows), "exec /bin/sh " + ShellQuote(Control("run.sh"))})) {
    return false;
  }
  // The program starts only once its output is being recorded.
  if (!Tmux({"pipe-pane", "-t", kSession, "-o", "cat >> " + ShellQuote(Control("output"))}) ||
      !WriteWhole(Control("go"), "")) {
    return false;
  }
  auto deadline = Clock::now() + kDefaultTimeout;
  while (!Exists(Control("pid")) && !Exists(Control("status"))) {
    if (Clock::now() > deadline) {
      error_ = "the program did not start";
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  pid_ = std::atoi(ReadWhole(Control("pid")).c_str());
  return true;
}

void TmuxSession::Type(std::string_view text) {
  Tmux({"send-keys", "-t", kSession, "-l", std::string(text)});
}

void TmuxSession::Press(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSession};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxSession::SendBytes(std::string_view bytes) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSession, "-H"};
  std::string hex = Hex(bytes);
  for (size_t i = 0; i < hex.size(); i += 2) arguments.push_back(hex.substr(i, 2));
  Tmux(arguments);
}

Screen TmuxSession::Capture() {
  std::string output;
  Tmux({"capture-pane", "-p", "-e", "-t", kSession}, &output);
  return Screen::Parse(output, options_.rows, options_.columns);
}

bool TmuxSession::WaitUntil(const std::function<bool(const Screen&)>& done, Timeout timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done(Capture())) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool TmuxSession::WaitForText(std::string_view text, Timeout timeout) {
  return WaitUntil([text](const Screen& screen) { return screen.Contains(text); }, timeout);
}

bool TmuxSession::WaitForTextAt(int row, int column, std::string_view text, Timeout timeout) {
  return WaitUntil(
      [&](const Screen& screen) {
        return screen.Text(row, column, static_cast<int>(text.size())).starts_with(text);
      },
      timeout);
}

std::string TmuxSession::Output() const {
  return ReadWhole(Control("output"));
}

bool TmuxSession::WaitForOutput(std::string_view bytes, Timeout timeout) {
  auto deadline = Clock::now() + timeout;
  while (Output().find(bytes) == std::string::npos) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

bool TmuxSession::WaitForInputRead(Clock::time_point deadline) {
  // A command round trip first, so tmux has passed on what it was sent.
  std::string tty = Format("#{pane_tty}");
  int fd = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // cannot look: the quiet screen has to do
  bool read = false;
  while (!read && Clock::now() < deadline) {
    int waiting = 0;
    read = ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0;
    if (!read) std::this_thread::sleep_for(kPollInterval);
  }
  close(fd);
  return read;
}

bool TmuxSession::Settle(Timeout timeout) {
  auto deadline = Clock::now() + timeout;
  if (!WaitForInputRead(deadline)) return false;
  std::string last = Capture().Dump();
  auto quietSince = Clock::now();
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
    std::string now = Capture().Dump();
    if (now != last) {
      last = now;
      quietSince = Clock::now();
    } else if (Clock::now() - quietSince >= kQuietTime) {
      return true;
    }
  }
  return false;
}

CursorState TmuxSession::Cursor() {
  CursorState cursor;
  int x = -1;
  int y = -1;
  int visible = 0;
  std::sscanf(Format("#{cursor_x} #{cursor_y} #{cursor_flag}").c_str(), "%d %d %d", &x, &y,
              &visible);
  cursor.row = y + 1;
  cursor.column = x + 1;
  cursor.visible = visible != 0;
  return cursor;
}

std::string TmuxSession::Format(const std::string& format) {
  std::string output;
  Tmux({"display-message", "-p", "-t", kSession, format}, &output);
  return Trimmed(output);
}

bool TmuxSession::Running() {
  return pid_ > 0 && !Exists(Control("status"));
}

std::optional<int> TmuxSession::WaitForExit(Timeout timeout) {
  auto deadline = Clock::now() + timeout;
  while (!Exists(Control("status"))) {
    if (Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::atoi(ReadWhole(Control("status")).c_str());
}

void TmuxSession::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

void TmuxSession::Resize(int columns, int rows) {
  options_.columns = columns;
  options_.rows = rows;
  Tmux(
      {"resize-window", "-t", kSession, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxSession::TerminalRestored(std::string& why) {
  std::string before = ReadWhole(Control("stty.before"));
  std::string after = ReadWhole(Control("stty.after"));
  if (before.empty() || before != after) {
    why = "terminal modes before: " + before + " after: " + after;
    return false;
  }
  const std::pair<const char*, const char*> flags[] = {{"#{alternate_on}", "0"},
                                                       {"#{cursor_flag}", "1"},
                                                       {"#{keypad_cursor_flag}", "0"},
                                                       {"#{keypad_flag}", "0"}};
  for (const auto& [format, expected] : flags) {
    std::string value = Format(format);
    if (value != expected) {
      why = std::string(format) + " is " + value + ", not " + expected;
      return false;
    }
  }
  return true;
}

}  // namespace phonedb::e2e
