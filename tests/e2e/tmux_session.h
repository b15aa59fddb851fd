// Drives the real phonedb binary in a real terminal: a tmux server of its own (private
// socket), one window of a chosen size, the program started in a temporary directory with a
// chosen TERM and environment. Keys go in with send-keys; the screen comes back with
// capture-pane, text and colours; the program's exit status and the terminal modes it leaves
// are recorded by the shell that starts it. Everything is removed again at the end.
//
//   TmuxSession session;                       // 80x25, TERM=xterm, fresh directory
//   ASSERT_TRUE(session.Start()) << session.Error();
//   ASSERT_TRUE(session.WaitForTextAt(16, 29, "TYPE A")) << session.Capture().Dump();
//   session.Press({"F1", "Up"});              // tmux key names
//   session.Type("3");                         // literal text
//   EXPECT_EQ(session.WaitForExit(), 0);
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/screen.h"

namespace phonedb::e2e {

using Timeout = std::chrono::milliseconds;
// Generous: the tests share the machine with the rest of the suite.
inline constexpr Timeout kDefaultTimeout{20000};

struct SessionOptions {
  std::string term = "xterm";
  int columns = 80;
  int rows = 25;
  // Added to, or replacing, the program's environment: PATH, HOME (the working directory),
  // TERM and LC_ALL=C.UTF-8, and the sanitizers' *_OPTIONS when set for the test.
  std::map<std::string, std::string> environment;
  std::vector<std::string> unset;  // removed from that environment
  // Where the program runs; by default a fresh temporary directory that the session removes.
  // Give another session's WorkDir() to run a second program on the same files.
  std::string workDir;
  std::string program = PHONEDB_BINARY;
  std::vector<std::string> arguments;
};

struct CursorState {
  int row = 0;  // from 1
  int column = 0;
  bool visible = false;
};

class TmuxSession {
 public:
  explicit TmuxSession(SessionOptions options = {});
  // Ends the tmux server and the program (if still running) and removes the temporary files
  // (kept when PHONEDB_E2E_KEEP is set, for looking at a failure).
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts tmux with the program in its window and waits until the program runs. False
  // (with Error()) when that did not work.
  bool Start();
  const std::string& Error() const { return error_; }
  const std::string& WorkDir() const { return workDir_; }
  std::string File(const std::string& name) const { return workDir_ + "/" + name; }

  // Literal text, each character as typed.
  void Type(std::string_view text);
  // tmux key names: "Enter", "BSpace", "Escape", "Space", "Tab", "Up", "Down", "Left",
  // "Right", "Home", "End", "PPage", "NPage", "IC", "DC", "F1".."F12", "M-1" (Alt+1),
  // "C-c". They are sent in one write, so {"Escape", "3"} arrives as Esc-3 (F3). A lone
  // Escape is only Esc when nothing follows within the program's escape wait: Settle() or
  // wait for its effect before sending the next key.
  void Press(const std::vector<std::string>& keys);
  // Raw bytes as a terminal would send them, such as the Linux console's F1 "\x1b[[A".
  void SendBytes(std::string_view bytes);

  Screen Capture();
  // Captures until `done` holds or the time is up; answers whether it held.
  bool WaitUntil(const std::function<bool(const Screen&)>& done, Timeout timeout = kDefaultTimeout);
  bool WaitForText(std::string_view text, Timeout timeout = kDefaultTimeout);
  bool WaitForTextAt(int row, int column, std::string_view text, Timeout timeout = kDefaultTimeout);
  // Waits until the program has read every byte sent to it and the screen has stayed the
  // same for a moment: what to wait for before checking that keys changed nothing.
  bool Settle(Timeout timeout = kDefaultTimeout);

  // Every byte the program has written to the terminal so far, escape sequences and all:
  // for what the screen does not keep, such as the bell ("\a") or a cursor shape.
  std::string Output() const;
  bool WaitForOutput(std::string_view bytes, Timeout timeout = kDefaultTimeout);

  CursorState Cursor();
  // A tmux format of the window's pane, such as "#{alternate_on}".
  std::string Format(const std::string& format);

  // The program has not ended yet.
  bool Running();
  // The program's exit status (128 + n after signal n), or nothing when it is still running
  // when the time is up.
  std::optional<int> WaitForExit(Timeout timeout = kDefaultTimeout);
  void Signal(int signal);
  void Resize(int columns, int rows);
  // After the program has ended: the terminal's modes are those it found (stty), the normal
  // screen is back, the cursor is visible and the keypad is out of application mode. The
  // first difference goes to `why`.
  bool TerminalRestored(std::string& why);

 private:
  bool Tmux(const std::vector<std::string>& arguments, std::string* output = nullptr);
  bool WriteControlFiles();
  std::string RunScript() const;
  std::map<std::string, std::string> ProgramEnvironment() const;
  bool WaitForInputRead(std::chrono::steady_clock::time_point deadline);
  std::string Control(const std::string& name) const { return control_ + "/" + name; }

  SessionOptions options_;
  std::string control_;  // the session's own files: socket, scripts, records
  std::string workDir_;
  std::string error_;
  bool serverStarted_ = false;
  int pid_ = -1;
};

}  // namespace phonedb::e2e
