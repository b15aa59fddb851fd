// Fuzzes the key decoder (KeyDecoder over CharacterReader) on arbitrary terminal input.
//
// Input format: the bytes as the terminal sent them, one character unit each, except that
// 0xFE starts an escape of two bytes:
//   0xFE 0x00     a pause longer than the escape wait
//   0xFE 0x01 b   the curses key code KEY_MIN + b
//   0xFE 0xFE     the byte 0xFE itself
//   0xFE other    that byte (0xFE is dropped)
//
// Besides not crashing, the decoder must keep this property: a byte that continues an escape
// sequence never arrives as a printable key (which would land in a field). After Esc, with
// no pause between, "[" or "O" starts a sequence whose bytes 0x20..0x7E run up to and
// including its final byte (0x40..0x7E; the Linux console's "[[" takes one more); any other
// printable character right after Esc, except a digit and "[" or "O", is taken as Alt with
// it. Every one of those bytes must be consumed as part of one key or dropped.
//
// By hand, from the repository's root:
//   clang++-14 -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -D_XOPEN_SOURCE_EXTENDED \
//     -Isrc fuzz/terminal_keys_fuzzer.cc src/platform/terminal_keys.cc \
//     src/platform/terminal_characters.cc src/platform/cp437.cc -o terminal_keys_fuzzer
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

#include "platform/terminal_characters.h"
#include "platform/terminal_keys.h"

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

// Marks the bytes that continue an escape sequence.
void MarkTails(std::vector<Event>& events) {
  for (size_t i = 0; i + 1 < events.size(); ++i) {
    if (!IsCharacter(events[i], kEscape, kEscape)) continue;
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

// A printable key comes from the character unit read last. That unit must not continue a
// sequence, unless it ends one and the key is the sequence's own (the application keypad's
// SS3 sequences type characters), not the byte itself.
void CheckKey(const std::string& key, const std::vector<Event>& events, const FuzzInput& input) {
  if (key.empty() || key.size() > 2) Fail("key of impossible length", 0);
  if (key.size() == 2 && key[0] != '\0') Fail("two-character key without the zero", 0);
  if (key.size() != 1) return;
  auto byte = static_cast<unsigned char>(key[0]);
  if (byte < 0x20 || byte > 0x7E) return;
  if (!input.Last()) Fail("key before any input", 0);
  size_t at = *input.Last();
  const Event& event = events[at];
  bool sequenceKey = event.sequenceEnd && event.input.value != byte;
  if (event.tail && !sequenceKey) Fail("escape sequence tail arrived as a printable key", at);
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
