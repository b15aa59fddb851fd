// The keyboard of the unit and component tests: keys handed out from a script, and the
// helpers that write such scripts. (Raw terminal bytes for the terminal's own decoder are
// another matter: tests/platform/scripted_terminal_input.h.)
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/keyboard.h"

namespace phonedb::testing {

using Keys = std::vector<std::string>;

inline const std::string kUp = ExtendedKey(scan::kUp);
inline const std::string kDown = ExtendedKey(scan::kDown);
inline const std::string kLeft = ExtendedKey(scan::kLeft);
inline const std::string kRight = ExtendedKey(scan::kRight);
inline const std::string kDelete = ExtendedKey(scan::kDelete);
inline const std::string kHome = ExtendedKey(scan::kHome);
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\b";
inline const std::string kEscape = "\x1B";

// `n` times the same key.
Keys Times(int n, const std::string& key);
// Each character of `text` as its own key.
Keys Typed(const std::string& text);
// The pieces one after the other.
Keys Seq(std::initializer_list<Keys> pieces);

// Hands out the scripted keys in order. Once they are used up it answers the fallback keys in
// turn (by default "3", which ends the main menu) and counts how often it had to; a program
// that still asks after a thousand of those is stuck, and the test binary stops with a message
// instead of hanging.
class ScriptedKeyboard : public Keyboard {
 public:
  ScriptedKeyboard() = default;
  explicit ScriptedKeyboard(const Keys& keys) { Add(keys); }

  // Appends to the script.
  void Add(const Keys& keys) { keys_.insert(keys_.end(), keys.begin(), keys.end()); }
  std::string WaitKey() override;
  void SetFallback(Keys keys) { fallback_ = std::move(keys); }
  // Runs before every key is handed out, with the number of keys handed out so far; tests
  // use it to look at the screen while the program waits.
  void OnWait(std::function<void(int)> hook) { onWait_ = std::move(hook); }

  // How many fallback keys were handed out.
  int Exhausted() const { return exhausted_; }
  // The scripted keys not handed out yet.
  size_t Remaining() const { return keys_.size(); }
  Keys Pending() const { return Keys(keys_.begin(), keys_.end()); }

 private:
  std::deque<std::string> keys_;
  Keys fallback_ = {"3"};
  int exhausted_ = 0;
  int handedOut_ = 0;
  std::function<void(int)> onWait_;
};

}  // namespace phonedb::testing
