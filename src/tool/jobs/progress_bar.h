// The progress bar of a long job on standard error, drawn only when that is a terminal.
#pragma once

#include <ostream>

namespace phonedb {

// Whether descriptor `fd` is a terminal.
bool IsTerminal(int fd);

// Draws "phonedb-tool: [#####               ]  25% 250/1000" on one line of `out`,
// redrawn in place (after a CR) whenever the whole percentage changes. When not `shown`
// nothing is ever written, so a redirected standard error holds messages only.
class ProgressBar {
 public:
  static constexpr int kWidth = 20;

  ProgressBar(std::ostream& out, bool shown, long total)
      : out_(out), shown_(shown && total > 0), total_(total) {}

  // `done` of the total are done.
  void Update(long done);
  // Ends the bar's line, so the next message starts on a line of its own.
  void Finish();

 private:
  std::ostream& out_;
  bool shown_;
  long total_;
  int percentShown_ = -1;
};

}  // namespace phonedb
