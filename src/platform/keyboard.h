// Keys as the program sees them: a text of one character (an ordinary key, code 0..255) or
// two characters (the zero character followed by a scan code, an extended key).
#pragma once

#include <string>

namespace phonedb {

namespace scan {
inline constexpr int kF1 = 59;  // F1..F10 are 59..68
inline constexpr int kF10 = 68;
inline constexpr int kHome = 71;
inline constexpr int kUp = 72;
inline constexpr int kPageUp = 73;
inline constexpr int kLeft = 75;
inline constexpr int kRight = 77;
inline constexpr int kEnd = 79;
inline constexpr int kDown = 80;
inline constexpr int kPageDown = 81;
inline constexpr int kInsert = 82;
inline constexpr int kDelete = 83;
}  // namespace scan

inline std::string ExtendedKey(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}
inline std::string FunctionKey(int n) {
  return ExtendedKey(scan::kF1 + n - 1);
}

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Blocks until one key arrives; nothing is echoed. Before it waits, whatever the program
  // has written is shown on the terminal.
  virtual std::string WaitKey() = 0;
};

}  // namespace phonedb
