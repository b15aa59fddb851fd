// Terminal input from a script, for the tests of what the program makes of it.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/terminal_keys.h"

namespace phonedb {

// Input as a terminal delivers it; a pause is a gap longer than the escape wait: a short wait
// runs into it and gets nothing, a blocking wait simply outlasts it.
class ScriptedInput : public TerminalInputSource {
 public:
  // Each byte a character unit of its own, as curses reads them.
  ScriptedInput& Bytes(std::string_view bytes) {
    for (char c : bytes) events_.push_back(TerminalInput::Character(static_cast<uint8_t>(c)));
    return *this;
  }
  ScriptedInput& Character(int c) {
    events_.push_back(TerminalInput::Character(c));
    return *this;
  }
  ScriptedInput& Code(int code) {
    events_.push_back(TerminalInput::KeyCode(code));
    return *this;
  }
  ScriptedInput& Pause() {
    events_.push_back({});
    return *this;
  }

  TerminalInput Next(int waitMs) override {
    waits.push_back(waitMs);
    while (!events_.empty()) {
      TerminalInput event = events_.front();
      events_.pop_front();
      if (event.kind != TerminalInput::Kind::kNothing || waitMs >= 0) return event;
    }
    return {};
  }

  std::vector<int> waits;  // every wait asked for, in order

 private:
  std::deque<TerminalInput> events_;
};

}  // namespace phonedb
