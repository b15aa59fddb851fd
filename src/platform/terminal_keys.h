// Turning what a terminal sends into the program's key texts: curses key codes, characters
// and the escape sequences that the terminal description does not list. Kept apart from
// curses' input calls so it can be fed scripted input.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace phonedb {

// Extended keys beyond those the program gives a meaning; they still arrive as keys.
namespace scan {
inline constexpr int kF11 = 133;
inline constexpr int kF12 = 134;
}  // namespace scan

// One unit of terminal input as curses delivers it.
struct TerminalInput {
  enum class Kind { kNothing, kCharacter, kKeyCode };
  Kind kind = Kind::kNothing;
  int value = 0;  // a Unicode character or a curses key code

  static TerminalInput Character(int c) { return {Kind::kCharacter, c}; }
  static TerminalInput KeyCode(int code) { return {Kind::kKeyCode, code}; }
};

class TerminalInputSource {
 public:
  virtual ~TerminalInputSource() = default;
  // The next unit of input. With waitMs >= 0 it waits at most that long; with waitMs < 0 it
  // blocks. kNothing: nothing came in time, or (blocking) the wait was given up, for
  // instance because the program is asked to stop.
  virtual TerminalInput Next(int waitMs) = 0;
};

// A curses key code as a key text; nothing for a code without a key here (KEY_RESIZE, mouse,
// modified keys).
std::optional<std::string> KeyFromKeyCode(int code);

// A typed character as a key text: Backspace (8, 127) gives code 8, Enter (10, 13) code 13,
// other characters below 128 themselves, others their code page 437 byte. Nothing for the
// zero character and for characters the code page lacks.
std::optional<std::string> KeyFromCharacter(int character);

// The key of an escape sequence, given without its leading Esc ("[1~", "OP", "[[A"); nothing
// for a sequence without a key here (modified keys, unknown sequences).
std::optional<std::string> KeyFromEscapeSequence(std::string_view sequence);

// Reads input until it makes one key. After Esc it waits up to kEscapeWaitMs for what may
// follow: nothing more gives Esc; a digit gives F1..F9 (0 gives F10), as Alt+digit and
// Esc-digit do; "[" or "O" starts a sequence that is read whole and mapped or dropped, so its
// characters never arrive as keys.
class KeyDecoder {
 public:
  static constexpr int kEscapeWaitMs = 50;

  // The next key; nothing when the source gave up a blocking wait.
  std::optional<std::string> NextKey(TerminalInputSource& source);

 private:
  TerminalInput Take(TerminalInputSource& source, int waitMs);
  // After an Esc: the key it starts, or nothing when what followed is dropped.
  std::optional<std::string> AfterEscape(TerminalInputSource& source);
  std::optional<std::string> ReadSequence(TerminalInputSource& source, char introducer);

  std::optional<TerminalInput> pending_;  // read ahead, belongs to the next key
};

}  // namespace phonedb
