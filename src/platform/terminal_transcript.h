// What the program wrote last, kept so it can be printed again on the restored terminal once
// the full-screen view is gone: the open-failure and closing messages, a store diagnostic
// written just before the program ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phonedb {

// Collects the text written since the last Reset (the console resets it when the screen is
// cleared and before every key wait). Text that continues where the last write ended stays on
// one line; text written elsewhere, and text after a line end, starts a new line.
class TerminalTranscript {
 public:
  void Reset();
  // `text` was written with the cursor at (row, column); the cursor then stood at
  // (endRow, endColumn).
  void Wrote(std::string_view text, int row, int column, int endRow, int endColumn);
  // A line end was written.
  void LineEnded() { open_ = false; }
  // The lines in writing order (code page 437 bytes), trailing blanks removed, blank lines
  // left out.
  std::vector<std::string> Lines() const;

 private:
  std::vector<std::string> lines_;
  bool open_ = false;  // the last line continues at (nextRow_, nextColumn_)
  int nextRow_ = 0;
  int nextColumn_ = 0;
};

}  // namespace phonedb
