/*
 * Joins the bytes of a source into characters of the current locale. Next passes key codes and
 * bytes below 0x80 straight on and hands other bytes to Assemble, which adds one byte at a time
 * until Decode finds the character complete or invalid. Both read through Take, so a unit set
 * aside in pending_ comes before anything new from the source.
 */
#include "platform/terminal_characters.h"

#include <climits>
#include <cwchar>
#include <string>

namespace phonedb {

namespace {

enum class Decoded { kComplete, kIncomplete, kInvalid };

// What the locale makes of `bytes` taken as the start of one character.
Decoded Decode(const std::string& bytes, wchar_t& character) {
  // The state starts fresh on each call because the bytes are decoded again from the first one.
  std::mbstate_t state{};
  size_t length = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
  if (length == static_cast<size_t>(-2)) return Decoded::kIncomplete;
  if (length == static_cast<size_t>(-1) || length != bytes.size()) return Decoded::kInvalid;
  return Decoded::kComplete;
}

}  // namespace

TerminalInput CharacterReader::Take(int waitMs) {
  if (pending_) {
    TerminalInput input = *pending_;
    pending_.reset();
    return input;
  }
  return bytes_.Next(waitMs);
}

TerminalInput CharacterReader::Next(int waitMs) {
  for (;;) {
    TerminalInput input = Take(waitMs);
    if (input.kind != TerminalInput::Kind::kCharacter || input.value < 0x80) return input;
    if (std::optional<TerminalInput> character = Assemble(input.value)) return *character;
  }
}

std::optional<TerminalInput> CharacterReader::Assemble(int lead) {
  std::string bytes(1, static_cast<char>(lead));
  for (;;) {
    wchar_t character = 0;
    switch (Decode(bytes, character)) {
      case Decoded::kComplete:
        return TerminalInput::Character(static_cast<int>(character));
      case Decoded::kInvalid:
        // A lone bad byte is not set aside, or Next would read it again without end. In UTF-8,
        // 0xC3 followed by 'a' fails at size 2: 0xC3 is dropped and 'a' is kept.
        if (bytes.size() == 1) return std::nullopt;
        // The byte just read cannot continue the character: it starts the next unit.
        pending_ = TerminalInput::Character(static_cast<uint8_t>(bytes.back()));
        return std::nullopt;
      case Decoded::kIncomplete:
        break;
    }
    if (bytes.size() >= MB_LEN_MAX) return std::nullopt;
    TerminalInput next = Take(kContinuationWaitMs);
    if (next.kind != TerminalInput::Kind::kCharacter) {
      if (next.kind == TerminalInput::Kind::kKeyCode) pending_ = next;
      return std::nullopt;
    }
    bytes.push_back(static_cast<char>(next.value));
  }
}

}  // namespace phonedb
