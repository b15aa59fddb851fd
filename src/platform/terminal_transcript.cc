#include "platform/terminal_transcript.h"

namespace phonedb {

namespace {
// Bounds what is kept when a program writes for a long time without waiting for a key.
constexpr size_t kMaxLines = 50;
}  // namespace

void TerminalTranscript::Reset() {
  lines_.clear();
  open_ = false;
}

void TerminalTranscript::Wrote(std::string_view text, int row, int column, int endRow,
                               int endColumn) {
  if (!open_ || row != nextRow_ || column != nextColumn_) {
    if (lines_.size() == kMaxLines) lines_.erase(lines_.begin());
    lines_.emplace_back();
  }
  lines_.back().append(text);
  open_ = true;
  nextRow_ = endRow;
  nextColumn_ = endColumn;
}

std::vector<std::string> TerminalTranscript::Lines() const {
  std::vector<std::string> out;
  for (const std::string& line : lines_) {
    size_t end = line.find_last_not_of(' ');
    if (end == std::string::npos) continue;
    out.push_back(line.substr(0, end + 1));
  }
  return out;
}

}  // namespace phonedb
