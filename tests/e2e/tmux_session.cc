#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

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

// The environment for tmux's own clients: the test's, without a surrounding tmux.
std::vector<std::string> ClientEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    if (text.starts_with("TMUX=") || text.starts_with("TMUX_PANE=")) continue;
    entries.emplace_back(text);
  }
  return entries;
}

// Runs a command with standard input from /dev/null, standard error appended to
// `errorFile`, and standard output collected into `output`. Answers its exit status.
int Run(const std::vector<std::string>& arguments, const std::string& errorFile,
        std::string* output) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = ClientEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t child = -1;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string collected;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    collected.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (output != nullptr) *output = collected;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A process that has not ended (an ended one waiting to be reaped counts as gone).
bool Alive(int pid) {
  if (kill(pid, 0) != 0) return false;
  std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  size_t name = stat.rfind(')');
  return name == std::string::npos || name + 2 >= stat.size() || stat[name + 2] != 'Z';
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

// Applies one SGR sequence's parameters to a foreground colour and boldness.
void ApplySgr(std::string_view parameters, int& foreground, bool& bold) {
  std::vector<int> values;
  int value = 0;
  bool any = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else {
      values.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  values.push_back(any ? value : 0);
  for (size_t i = 0; i < values.size(); ++i) {
    int v = values[i];
    if (v == 0) {
      foreground = -1;
      bold = false;
    } else if (v == 1) {
      bold = true;
    } else if (v == 22) {
      bold = false;
    } else if (v >= 30 && v <= 37) {
      foreground = v - 30;
    } else if (v == 39) {
      foreground = -1;
    } else if (v >= 90 && v <= 97) {
      foreground = v - 90 + 8;
    } else if (v == 38 || v == 48) {
      // Extended colours: 5;n or 2;r;g;b; only the foreground is kept.
      bool indexed = i + 1 < values.size() && values[i + 1] == 5;
      int colour = indexed && i + 2 < values.size() ? values[i + 2] : -2;
      if (v == 38) foreground = colour;
      i += indexed ? 2 : 4;
    }
  }
}

// A cell drawn in the terminal's line-drawing character set (curses' stand-in where the locale
// cannot show the box characters), as the character it shows.
std::string LineDrawing(char c) {
  static const std::pair<char, const char*> kDrawings[] = {
      {'j', "┘"}, {'k', "┐"}, {'l', "┌"}, {'m', "└"}, {'n', "┼"}, {'q', "─"},
      {'t', "├"}, {'u', "┤"}, {'v', "┴"}, {'w', "┬"}, {'x', "│"}};
  for (const auto& [letter, drawing] : kDrawings) {
    if (letter == c) return drawing;
  }
  return std::string(1, c);
}

size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace

Screen Screen::Parse(std::string_view captured, int rows, int columns) {
  Screen screen;
  screen.cells_.assign(rows, std::vector<Cell>(columns));
  int row = 0;
  int column = 0;
  int foreground = -1;
  bool bold = false;
  bool lineDrawing = false;  // capture-pane marks that character set with SO and SI
  size_t i = 0;
  while (i < captured.size() && row < rows) {
    char c = captured[i];
    if (c == '\n') {
      ++row;
      column = 0;
      ++i;
    } else if (c == '\x0e' || c == '\x0f') {
      lineDrawing = c == '\x0e';
      ++i;
    } else if (c == '\x1b' && i + 1 < captured.size() && captured[i + 1] == '[') {
      size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm') {
        ApplySgr(captured.substr(i + 2, end - i - 2), foreground, bold);
      }
      i = end + 1;
    } else if (c == '\x1b') {
      // Other escapes carry no cell: intermediate bytes, then one final byte.
      size_t end = i + 1;
      while (end < captured.size() && captured[end] >= 0x20 && captured[end] <= 0x2F) ++end;
      i = end + 1;
    } else {
      size_t length = std::min(Utf8Length(static_cast<unsigned char>(c)), captured.size() - i);
      std::string text(captured.substr(i, length));
      if (lineDrawing && length == 1) text = LineDrawing(c);
      if (column < columns) screen.cells_[row][column] = Cell{text, foreground, bold};
      ++column;
      i += length;
    }
  }
  return screen;
}

std::string Screen::Text(int row, int column, int length) const {
  if (row < 1 || row > Rows()) return "";
  const std::vector<Cell>& cells = cells_[row - 1];
  int last = length < 0 ? static_cast<int>(cells.size()) : column + length - 1;
  std::string text;
  for (int c = std::max(column, 1); c <= last && c <= static_cast<int>(cells.size()); ++c) {
    text += cells[c - 1].text;
  }
  return text;
}

std::string Screen::Row(int row) const {
  std::string text = Text(row, 1);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool Screen::Contains(std::string_view text) const {
  for (int row = 1; row <= Rows(); ++row) {
    if (Text(row, 1).find(text) != std::string::npos) return true;
  }
  return false;
}

int Screen::ColourAt(int row, int column) const {
  // ANSI numbers its colours red-first, the console blue-first.
  static constexpr int kConsoleOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (row < 1 || row > Rows() || column < 1 || column > static_cast<int>(cells_[0].size())) {
    return -2;
  }
  const Cell& cell = cells_[row - 1][column - 1];
  if (cell.foreground == -1) return -1;
  if (cell.foreground < 0 || cell.foreground > 15) return -2;
  int bright = cell.foreground >= 8 || cell.bold ? 8 : 0;
  return kConsoleOfAnsi[cell.foreground & 7] + bright;
}

std::string Screen::Dump() const {
  std::string text = "screen:\n";
  for (int row = 1; row <= Rows(); ++row) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", row);
    text += number + Row(row) + "\n";
  }
  return text;
}

TmuxSession::TmuxSession(SessionOptions options) : options_(std::move(options)) {}

TmuxSession::~TmuxSession() {
  if (serverStarted_) Tmux({"kill-server"});
  if (pid_ > 0 && !Exists(Control("status"))) {
    // Closing the terminal sends the program SIGHUP; one that outlives it is killed.
    auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Alive(pid_) && Clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
    if (Alive(pid_)) kill(pid_, SIGKILL);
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
  int status = Run(command, Control("tmux.err"), output);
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
