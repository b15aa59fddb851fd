#include "support/scripted_keyboard.h"

#include <cstdio>
#include <cstdlib>

namespace phonedb::testing {

namespace {

constexpr int kMostFallbackKeys = 1000;

}  // namespace

Keys Times(int n, const std::string& key) {
  return Keys(static_cast<size_t>(n), key);
}

Keys Typed(const std::string& text) {
  Keys keys;
  for (char c : text) keys.emplace_back(1, c);
  return keys;
}

Keys Seq(std::initializer_list<Keys> pieces) {
  Keys keys;
  for (const Keys& piece : pieces) keys.insert(keys.end(), piece.begin(), piece.end());
  return keys;
}

std::string ScriptedKeyboard::WaitKey() {
  if (onWait_) onWait_(handedOut_);
  ++handedOut_;
  if (!keys_.empty()) {
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  if (++exhausted_ > kMostFallbackKeys) {
    std::fprintf(stderr, "the program keeps asking for keys after the script ended\n");
    std::abort();
  }
  return fallback_[static_cast<size_t>(exhausted_ - 1) % fallback_.size()];
}

}  // namespace phonedb::testing
