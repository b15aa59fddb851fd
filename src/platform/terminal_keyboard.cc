#include "platform/terminal_keyboard.h"

#include <curses.h>
#include <signal.h>
#include <unistd.h>

#include "platform/terminal_signals.h"

namespace phonedb {

namespace {
// Readiness reported this often without curses finding anything means the input has ended.
constexpr int kEmptyReadsAtEnd = 100;
}  // namespace

std::string TerminalKeyboard::WaitKey() {
  for (;;) {
    StopIfAsked();
    console_.PrepareForKey();
    std::optional<std::string> key = decoder_.NextKey(characters_);
    // A key typed while the screen cannot be seen would act unseen (F4 purges): drop it.
    if (key && console_.ScreenVisible()) return *key;
  }
}

void TerminalKeyboard::StopIfAsked() {
  int signal = PendingStopSignal();
  if (signal == 0) return;
  if (stopHandler_) stopHandler_();
  console_.Restore();
  EndBySignal(signal);
}

TerminalInput TerminalKeyboard::CursesInput::Read(int waitMs) {
  wtimeout(stdscr, waitMs);
  // Byte by byte: curses' own assembly of multibyte characters would swallow whatever was
  // typed after a byte that makes no character.
  int c = wgetch(stdscr);
  if (c == ERR) return {};
  if (c == KEY_RESIZE) {
    console_.Repaint();
    return {};
  }
  if (c >= KEY_MIN) return TerminalInput::KeyCode(c);
  return TerminalInput::Character(c);
}

TerminalInput TerminalKeyboard::CursesInput::Next(int waitMs) {
  if (waitMs >= 0) return Read(waitMs);
  int emptyReads = 0;
  for (;;) {
    if (PendingStopSignal() != 0) return {};
    if (TakeSuspendRequest()) console_.Suspend();
    TerminalInput input = Read(0);
    if (input.kind != TerminalInput::Kind::kNothing) return input;
    switch (WaitForInput(STDIN_FILENO)) {
      case InputWait::kReady:
        if (++emptyReads < kEmptyReadsAtEnd) break;
        [[fallthrough]];
      case InputWait::kHangUp:
        NoteStopSignal(SIGHUP);
        return {};
      case InputWait::kStopped:
        return {};
      case InputWait::kInterrupted:
      case InputWait::kSuspend:
        break;
    }
  }
}

}  // namespace phonedb
