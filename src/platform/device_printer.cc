#include "platform/device_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/full_write.h"
#include "platform/terminal_signals.h"

namespace phonedb {

namespace {

// A printer that is off line holds the write up; a stop signal (Ctrl+C) ends it as a failed
// send, so the run goes on to the screen and the program stops at the next key wait.
bool StopPending() {
  return PendingStopSignal() != 0;
}

}  // namespace

DevicePrinter::DevicePrinter(std::string path) : path_(std::move(path)) {
  signal(SIGPIPE, SIG_IGN);
}

DevicePrinter::~DevicePrinter() {
  Close();
}

void DevicePrinter::Open() {
  Close();
  // Non-blocking only for the open itself, so a pipe without a reader fails instead of
  // waiting for one; writes then block as a printer's do.
  fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return;
  int flags = fcntl(fd_, F_GETFL);
  if (flags < 0 || fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) Close();
}

bool DevicePrinter::Send(std::string_view text) {
  if (fd_ < 0) return false;
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    bytes.push_back(c);
    if (c == '\r') bytes.push_back('\n');
  }
  return WriteFully(fd_, bytes, -1, StopPending);
}

void DevicePrinter::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace phonedb
