// The characters in what a terminal sends: its bytes are put together into characters of the
// locale's encoding (UTF-8 in practice) here, rather than by curses, so a byte that makes no
// character costs only itself and never the keys typed after it.
#pragma once

#include <optional>

#include "platform/terminal_keys.h"

namespace phonedb {

// Reads input units from `bytes`, a source whose characters are single bytes (0..255) as the
// terminal sent them, and gives them on with every multibyte character as one character.
// Key codes, and bytes below 128, pass unchanged. A byte that cannot start a character is
// dropped alone; a character left unfinished (by a pause of kContinuationWaitMs, a key code
// or a byte that cannot continue it) is dropped, and what cut it short counts on its own.
class CharacterReader : public TerminalInputSource {
 public:
  // The bytes of one character come in one burst; this only bridges a split read.
  static constexpr int kContinuationWaitMs = 50;

  explicit CharacterReader(TerminalInputSource& bytes) : bytes_(bytes) {}

  // As TerminalInputSource::Next; a dropped byte is as though it had never come, so the wait
  // goes on.
  TerminalInput Next(int waitMs) override;

 private:
  TerminalInput Take(int waitMs);
  // The character that `lead` starts, or nothing when it is dropped.
  std::optional<TerminalInput> Assemble(int lead);

  TerminalInputSource& bytes_;
  std::optional<TerminalInput> pending_;  // read ahead, starts the next unit
};

}  // namespace phonedb
