// Fuzzes the key decoder (KeyDecoder over CharacterReader) on arbitrary terminal input.
//
// Input format: the bytes as the terminal sent them, one character unit each, except that
// 0xFE starts an escape of two bytes:
//   0xFE 0x00     a pause longer than the escape wait
//   0xFE 0x01 b   the curses key code KEY_MIN + b
//   0xFE 0xFE     the byte 0xFE itself
//   0xFE other    that byte (0xFE is dropped)
//
// Besides not crashing, the decoder must keep these properties for every key that is a
// character a field can hold (printable ASCII and code page 437's 128..255, which would land
// in a field):
// - A byte that continues an escape sequence never arrives as such a key. After Esc, with
//   no pause between, "[" or "O" starts a sequence whose bytes 0x20..0x7E run up to and
//   including its final byte (0x40..0x7E; the Linux console's "[[" takes one more); any
//   other printable character right after Esc, except a digit and "[" or "O", is taken as
//   Alt with it, and so is a whole UTF-8 character right after Esc. Every one of those bytes
//   must be consumed as part of one key or dropped.
// - A key of 128..255 is the character the terminal sent: the bytes read last, with no
//   pause among them, are that code page byte's character in UTF-8.
//
// By hand, from the repository's root:
//   clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -D_XOPEN_SOURCE_EXTENDED \
//     -Isrc fuzz/terminal_keys_fuzzer.cc src/platform/terminal_keys.cc \
//     src/platform/terminal_characters.cc src/platform/cp437.cc src/platform/utf8.cc \
//     -o terminal_keys_fuzzer
//   ./terminal_keys_fuzzer -max_total_time=600 corpus fuzz/corpus/terminal_keys
#include <curses.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_characters.h"
#include "platform/terminal_keys.h"
#include "platform/utf8.h"

namespace {

using phonedb::TerminalInput;

constexpr int kEscape = 27;

struct Event {
  TerminalInput input;
  bool pause = false;
  bool tail = false;         // continues an escape sequence (see above)
  bool sequenceEnd = false;  // the final byte of a sequence: the sequence's key comes here
};

std::vector<Event> ParseEvents(const uint8_t* data, size_t size) {
  std::vector<Event> events;
  for (size_t i = 0; i < size; ++i) {
    int byte = data[i];
    if (byte == 0xFE && i + 1 < size) {
      int kind = data[++i];
      if (kind == 0x00) {
        events.push_back(Event{{}, true});
        continue;
      }
      if (kind == 0x01 && i + 1 < size) {
        events.push_back(Event{TerminalInput::KeyCode(KEY_MIN + data[++i])});
        continue;
      }
      byte = kind;
    }
    events.push_back(Event{TerminalInput::Character(byte)});
  }
  return events;
}

bool IsCharacter(const Event& event, int low, int high) {
  return !event.pause && event.input.kind == TerminalInput::Kind::kCharacter &&
         event.input.value >= low && event.input.value <= high;
}

// The length of the whole UTF-8 character of two or more bytes that starts at event `at`,
// its bytes arriving without a pause; 0 when none starts there.
size_t MultibyteCharacterAt(const std::vector<Event>& events, size_t at) {
  std::string bytes;
  for (size_t j = at; j < events.size() && j < at + 4 && IsCharacter(events[j], 0, 0xFF); ++j) {
    bytes.push_back(static_cast<char>(events[j].input.value));
  }
  if (bytes.empty()) return 0;
  phonedb::Utf8Character decoded = phonedb::DecodeUtf8(bytes, 0);
  return decoded.length >= 2 ? decoded.length : 0;
}

// Marks the bytes that continue an escape sequence, and the characters taken as Alt with
// them.
void MarkTails(std::vector<Event>& events) {
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    if (!IsCharacter(events[i], kEscape, kEscape)) continue;
    if (size_t length = MultibyteCharacterAt(events, i + 1); length > 0) {
      for (size_t j = i + 1; j <= i + length; ++j) events[j].tail = true;
      continue;
    }
    Event& next = events[i + 1];
    if (!IsCharacter(next, 0x20, 0x7E) || (next.input.value >= '0' && next.input.value <= '9')) {
      continue;
    }
    next.tail = true;
    if (next.input.value != '[' && next.input.value != 'O') continue;
    std::string sequence(1, static_cast<char>(next.input.value));
    for (size_t j = i + 2; j < events.size() && IsCharacter(events[j], 0x20, 0x7E); ++j) {
      events[j].tail = true;
      int c = events[j].input.value;
      bool linux = sequence == "[" && c == '[';
      sequence.push_back(static_cast<char>(c));
      if (c >= 0x40 && !linux) {
        events[j].sequenceEnd = true;
        break;
      }
    }
  }
}

// Delivers the events as a terminal would and remembers the last one handed out.
class FuzzInput : public phonedb::TerminalInputSource {
 public:
  explicit FuzzInput(const std::vector<Event>& events) : events_(events) {}

  TerminalInput Next(int waitMs) override {
    while (next_ < events_.size()) {
      const Event& event = events_[next_++];
      last_ = next_ - 1;
      if (!event.pause) return event.input;
      if (waitMs >= 0) return {};  // a short wait runs into the pause
    }
    return {};
  }
  std::optional<size_t> Last() const { return last_; }

 private:
  const std::vector<Event>& events_;
  size_t next_ = 0;
  std::optional<size_t> last_;
};

[[noreturn]] void Fail(const char* what, size_t at) {
  std::fprintf(stderr, "terminal_keys_fuzzer: %s (event %zu)\n", what, at);
  std::abort();
}

// A key of 128..255 must be the UTF-8 character of its byte, its bytes the events that end at
// `at`, with no pause among them.
void CheckCharacterBytes(uint8_t byte, const std::vector<Event>& events, size_t at) {
  std::string expected;
  phonedb::AppendUtf8(expected, phonedb::Cp437ToUnicode(byte));
  if (expected.size() > at + 1) Fail("character key from fewer bytes than its character", at);
  size_t first = at + 1 - expected.size();
  for (size_t k = 0; k < expected.size(); ++k) {
    const Event& event = events[first + k];
    if (!IsCharacter(event, 0, 0xFF) || event.input.value != static_cast<uint8_t>(expected[k])) {
      Fail("character key that is not the character typed", first + k);
    }
  }
}

// A key a field can hold comes from the character unit read last. That unit must not continue
// a sequence, unless it ends one and the key is the sequence's own (the application keypad's
// SS3 sequences type characters), not the byte itself.
void CheckKey(const std::string& key, const std::vector<Event>& events, const FuzzInput& input) {
  if (key.empty() || key.size() > 2) Fail("key of impossible length", 0);
  if (key.size() == 2 && key[0] != '\0') Fail("two-character key without the zero", 0);
  if (key.size() != 1) return;
  auto byte = static_cast<uint8_t>(key[0]);
  if (!phonedb::IsTextByte(byte)) return;
  if (!input.Last()) Fail("key before any input", 0);
  size_t at = *input.Last();
  const Event& event = events[at];
  bool sequenceKey = event.sequenceEnd && event.input.value != byte;
  if (event.tail && !sequenceKey) Fail("escape sequence tail arrived as a typed character", at);
  if (byte >= 0x80) CheckCharacterBytes(byte, events, at);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Event> events = ParseEvents(data, size);
  MarkTails(events);
  FuzzInput input(events);
  phonedb::CharacterReader characters(input);
  phonedb::KeyDecoder decoder;
  // Every key consumes at least one event, so this ends; the bound catches a decoder that
  // makes keys out of nothing.
  for (size_t keys = 0;; ++keys) {
    std::optional<std::string> key = decoder.NextKey(characters);
    if (!key) break;
    if (keys > events.size()) Fail("more keys than input events", keys);
    CheckKey(*key, events, input);
  }
  return 0;
}
