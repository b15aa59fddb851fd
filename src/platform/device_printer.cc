#include "platform/device_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal_signals.h"

namespace phonedb {

namespace {

// A printer that is off line holds the write up; a stop signal (Ctrl+C) ends it as a failed
// send, so the run goes on to the screen and the program stops at the next key wait.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (PendingStopSignal() != 0) return false;
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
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
  return WriteAll(fd_, bytes);
}

void DevicePrinter::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace phonedb
