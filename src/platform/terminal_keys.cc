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

struct ScanEntry {
  int input;  // a curses key code, a sequence's number or its final letter
  int scanCode;
};

template <size_t N>
std::optional<std::string> Lookup(const ScanEntry (&table)[N], int input) {
  for (const ScanEntry& entry : table) {
    if (entry.input == input) return ExtendedKey(entry.scanCode);
  }
  return std::nullopt;
}

constexpr int F(int n) {
  return scan::kF1 + n - 1;
}

// ESC [ n ~, as VT220-style terminals (xterm, the Linux console, tmux) send them.
constexpr ScanEntry kTildeKeys[] = {
    {1, scan::kHome},   {2, scan::kInsert},   {3, scan::kDelete}, {4, scan::kEnd},
    {5, scan::kPageUp}, {6, scan::kPageDown}, {7, scan::kHome},   {8, scan::kEnd},
    {11, F(1)},         {12, F(2)},           {13, F(3)},         {14, F(4)},
    {15, F(5)},         {17, F(6)},           {18, F(7)},         {19, F(8)},
    {20, F(9)},         {21, F(10)},          {23, scan::kF11},   {24, scan::kF12}};

// The keys whose sequences end in a letter: CSI A..H and SS3 A..S.
constexpr ScanEntry kLetterKeys[] = {{'A', scan::kUp},   {'B', scan::kDown}, {'C', scan::kRight},
                                     {'D', scan::kLeft}, {'H', scan::kHome}, {'F', scan::kEnd},
                                     {'P', F(1)},        {'Q', F(2)},        {'R', F(3)},
                                     {'S', F(4)}};

// With the keypad's corners, and the names some descriptions give Home and End (Find,
// Select).
constexpr ScanEntry kCursesKeys[] = {{KEY_F(1), F(1)},           {KEY_F(2), F(2)},
                                     {KEY_F(3), F(3)},           {KEY_F(4), F(4)},
                                     {KEY_F(5), F(5)},           {KEY_F(6), F(6)},
                                     {KEY_F(7), F(7)},           {KEY_F(8), F(8)},
                                     {KEY_F(9), F(9)},           {KEY_F(10), F(10)},
                                     {KEY_F(11), scan::kF11},    {KEY_F(12), scan::kF12},
                                     {KEY_UP, scan::kUp},        {KEY_DOWN, scan::kDown},
                                     {KEY_LEFT, scan::kLeft},    {KEY_RIGHT, scan::kRight},
                                     {KEY_HOME, scan::kHome},    {KEY_END, scan::kEnd},
                                     {KEY_PPAGE, scan::kPageUp}, {KEY_NPAGE, scan::kPageDown},
                                     {KEY_IC, scan::kInsert},    {KEY_DC, scan::kDelete},
                                     {KEY_A1, scan::kHome},      {KEY_C1, scan::kEnd},
                                     {KEY_A3, scan::kPageUp},    {KEY_C3, scan::kPageDown},
                                     {KEY_FIND, scan::kHome},    {KEY_SELECT, scan::kEnd}};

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
  if (code == KEY_BACKSPACE) return Ordinary(8);
  if (code == KEY_ENTER) return Ordinary(13);
  return Lookup(kCursesKeys, code);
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
    if (auto key = Lookup(kLetterKeys, final)) return key;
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
  if (final == '~') return Lookup(kTildeKeys, number);
  if (number > 1) return std::nullopt;
  return Lookup(kLetterKeys, final);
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
