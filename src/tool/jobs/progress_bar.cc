#include "tool/jobs/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <string>

#include "tool/command_line.h"

namespace phonedb {

bool IsTerminal(int fd) {
  return ::isatty(fd) == 1;
}

void ProgressBar::Update(long done) {
  if (!shown_) return;
  done = std::clamp(done, 0L, total_);
  const int percent = static_cast<int>(done * 100 / total_);
  if (percent == percentShown_) return;
  percentShown_ = percent;
  const auto filled = static_cast<size_t>(done * kWidth / total_);
  std::string percentText = std::to_string(percent) + "%";
  percentText.insert(0, 4 - percentText.size(), ' ');
  out_ << '\r' << kToolMessagePrefix << '[' << std::string(filled, '#')
       << std::string(kWidth - filled, ' ') << ']' << percentText << ' ' << done << '/' << total_
       << std::flush;
}

void ProgressBar::Finish() {
  if (shown_ && percentShown_ >= 0) out_ << '\n' << std::flush;
  percentShown_ = -1;
}

}  // namespace phonedb
