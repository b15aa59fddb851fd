// The keyboard of a real terminal: waits for one key (nothing is echoed) and hands it over as
// the program's key text. The wait is also where the program stops when it is asked to by
// SIGINT, SIGTERM or SIGHUP: the key in hand has been handled, the stop handler closes what
// must be closed, the terminal is restored and the program ends by that signal. Ctrl+Z
// (SIGTSTP) suspends the program there, with the terminal given back until it continues.
#pragma once

#include <functional>
#include <string>

#include "platform/keyboard.h"
#include "platform/terminal_characters.h"
#include "platform/terminal_console.h"
#include "platform/terminal_keys.h"

namespace phonedb {

class TerminalKeyboard : public Keyboard {
 public:
  // `console` must have been started; it is brought up to date before every wait and
  // repainted when the terminal's size changes.
  explicit TerminalKeyboard(TerminalConsole& console) : console_(console) {}

  // Run at a stop, before the terminal is restored (main closes the store here).
  void SetStopHandler(std::function<void()> handler) { stopHandler_ = std::move(handler); }

  std::string WaitKey() override;

 private:
  // Reads curses input, byte by byte, for the decoder; a resize repaints on the way.
  class CursesInput : public TerminalInputSource {
   public:
    explicit CursesInput(TerminalConsole& console) : console_(console) {}
    TerminalInput Next(int waitMs) override;

   private:
    TerminalInput Read(int waitMs);
    TerminalConsole& console_;
  };

  // Ends the program when a stop signal is pending.
  void StopIfAsked();

  TerminalConsole& console_;
  CursesInput input_{console_};
  CharacterReader characters_{input_};
  KeyDecoder decoder_;
  std::function<void()> stopHandler_;
};

}  // namespace phonedb
