#include "platform/terminal_keys.h"

#include <curses.h>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace phonedb {

namespace {

constexpr int kEscape = 27;
constexpr size_t kLongestSequence = 16;

std::string Ordinary(int code) {
  return std::string(1, static_cast<char>(code));
}

std::optional<std::string> KeyFromTilde(int number) {
  switch (number) {
    case 1:
    case 7:
      return ExtendedKey(scan::kHome);
    case 2:
      return ExtendedKey(scan::kInsert);
    case 3:
      return ExtendedKey(scan::kDelete);
    case 4:
    case 8:
      return ExtendedKey(scan::kEnd);
    case 5:
      return ExtendedKey(scan::kPageUp);
    case 6:
      return ExtendedKey(scan::kPageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(number - 11);
    case 23:
      return ExtendedKey(scan::kF11);
    case 24:
      return ExtendedKey(scan::kF12);
    default:
      return std::nullopt;
  }
}

// The keys whose sequences end in a letter: CSI A..H and SS3 A..S.
std::optional<std::string> KeyFromFinalLetter(char final) {
  switch (final) {
    case 'A':
      return ExtendedKey(scan::kUp);
    case 'B':
      return ExtendedKey(scan::kDown);
    case 'C':
      return ExtendedKey(scan::kRight);
    case 'D':
      return ExtendedKey(scan::kLeft);
    case 'H':
      return ExtendedKey(scan::kHome);
    case 'F':
      return ExtendedKey(scan::kEnd);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final - 'P' + 1);
    default:
      return std::nullopt;
  }
}

// The numeric keypad in application mode (SS3 j..y, M) types its characters.
std::optional<std::string> KeyFromKeypad(char final) {
  static constexpr std::string_view kKeypad = "*+,-./0123456789";
  if (final == 'M') return Ordinary(13);
  if (final >= 'j' && final <= 'y') return Ordinary(kKeypad[final - 'j']);
  return std::nullopt;
}

// Parameters "n" or "n;m"; a modifier m other than 1 (Shift, Alt, Ctrl) makes the key one
// the program has no meaning for. Answers -1 then, 0 for no parameters.
int UnmodifiedNumber(std::string_view parameters) {
  size_t separator = parameters.find(';');
  std::string_view number = parameters.substr(0, separator);
  if (separator != std::string_view::npos && parameters.substr(separator + 1) != "1") return -1;
  if (number.empty()) return 0;
  int value = 0;
  for (char c : number) {
    if (c < '0' || c > '9' || value > 1000) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsSequenceFinal(int c) {
  return c >= 0x40 && c <= 0x7E;
}
bool IsSequenceParameter(int c) {
  return c >= 0x20 && c <= 0x3F;
}

}  // namespace

std::optional<std::string> KeyFromKeyCode(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(10)) return FunctionKey(code - KEY_F(0));
  switch (code) {
    case KEY_F(11):
      return ExtendedKey(scan::kF11);
    case KEY_F(12):
      return ExtendedKey(scan::kF12);
    case KEY_UP:
      return ExtendedKey(scan::kUp);
    case KEY_DOWN:
      return ExtendedKey(scan::kDown);
    case KEY_LEFT:
      return ExtendedKey(scan::kLeft);
    case KEY_RIGHT:
      return ExtendedKey(scan::kRight);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return ExtendedKey(scan::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return ExtendedKey(scan::kEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return ExtendedKey(scan::kPageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return ExtendedKey(scan::kPageDown);
    case KEY_IC:
      return ExtendedKey(scan::kInsert);
    case KEY_DC:
      return ExtendedKey(scan::kDelete);
    case KEY_BACKSPACE:
      return Ordinary(8);
    case KEY_ENTER:
      return Ordinary(13);
    default:
      return std::nullopt;
  }
}

std::optional<std::string> KeyFromCharacter(int character) {
  if (character == 8 || character == 127) return Ordinary(8);
  if (character == 10 || character == 13) return Ordinary(13);
  if (character <= 0) return std::nullopt;
  int byte = UnicodeToCp437(static_cast<char32_t>(character));
  if (byte < 0) return std::nullopt;
  return Ordinary(byte);
}

std::optional<std::string> KeyFromEscapeSequence(std::string_view sequence) {
  if (sequence.size() < 2) return std::nullopt;
  char introducer = sequence[0];
  char final = sequence.back();
  std::string_view parameters = sequence.substr(1, sequence.size() - 2);
  if (introducer == 'O') {
    if (!parameters.empty()) return std::nullopt;
    if (auto key = KeyFromFinalLetter(final)) return key;
    return KeyFromKeypad(final);
  }
  if (introducer != '[') return std::nullopt;
  // The Linux console's F1..F5: ESC [ [ A .. ESC [ [ E.
  if (parameters == "[") {
    if (final >= 'A' && final <= 'E') return FunctionKey(final - 'A' + 1);
    return std::nullopt;
  }
  int number = UnmodifiedNumber(parameters);
  if (number < 0) return std::nullopt;
  if (final == '~') return KeyFromTilde(number);
  if (number > 1) return std::nullopt;
  return KeyFromFinalLetter(final);
}

TerminalInput KeyDecoder::Take(TerminalInputSource& source, int waitMs) {
  if (pending_) {
    TerminalInput input = *pending_;
    pending_.reset();
    return input;
  }
  return source.Next(waitMs);
}

std::optional<std::string> KeyDecoder::NextKey(TerminalInputSource& source) {
  for (;;) {
    TerminalInput input = Take(source, -1);
    std::optional<std::string> key;
    switch (input.kind) {
      case TerminalInput::Kind::kNothing:
        return std::nullopt;
      case TerminalInput::Kind::kKeyCode:
        key = KeyFromKeyCode(input.value);
        break;
      case TerminalInput::Kind::kCharacter:
        key = input.value == kEscape ? AfterEscape(source) : KeyFromCharacter(input.value);
        break;
    }
    if (key) return key;
  }
}

std::optional<std::string> KeyDecoder::AfterEscape(TerminalInputSource& source) {
  TerminalInput next = Take(source, kEscapeWaitMs);
  if (next.kind == TerminalInput::Kind::kNothing) return Ordinary(kEscape);
  if (next.kind == TerminalInput::Kind::kKeyCode) {
    // Alt with a key the terminal description knows: the key itself.
    return KeyFromKeyCode(next.value);
  }
  int c = next.value;
  if (c >= '1' && c <= '9') return FunctionKey(c - '0');
  if (c == '0') return FunctionKey(10);
  if (c == kEscape) {
    // Esc pressed twice: this one is Esc, the second starts the next key.
    pending_ = next;
    return Ordinary(kEscape);
  }
  if (c == '[' || c == 'O') return ReadSequence(source, static_cast<char>(c));
  // Alt with another character: nothing the program knows.
  return std::nullopt;
}

std::optional<std::string> KeyDecoder::ReadSequence(TerminalInputSource& source, char introducer) {
  std::string sequence(1, introducer);
  bool overlong = false;
  for (;;) {
    TerminalInput next = Take(source, kEscapeWaitMs);
    if (next.kind == TerminalInput::Kind::kNothing) return std::nullopt;  // cut short
    int c = next.value;
    if (next.kind == TerminalInput::Kind::kKeyCode ||
        !(IsSequenceParameter(c) || IsSequenceFinal(c))) {
      // Not part of a sequence: the sequence so far is dropped, this belongs to the next key.
      pending_ = next;
      return std::nullopt;
    }
    bool linuxFunctionKey = introducer == '[' && sequence == "[" && c == '[';
    if (sequence.size() < kLongestSequence) {
      sequence.push_back(static_cast<char>(c));
    } else {
      overlong = true;  // read on to its end all the same, so none of it becomes keys
    }
    if (IsSequenceFinal(c) && !linuxFunctionKey) {
      if (overlong) return std::nullopt;
      return KeyFromEscapeSequence(sequence);
    }
  }
}

}  // namespace phonedb
