// The line printer as a device file (or any file or pipe standing in for one), opened afresh
// for every run of the listing.
#pragma once

#include <string>
#include <string_view>

#include "platform/printer.h"

namespace phonedb {

class DevicePrinter : public Printer {
 public:
  // `path` is the device; by default the one set when the program was built. A closed pipe
  // must fail a send rather than end the program, so SIGPIPE is ignored from here on.
  explicit DevicePrinter(std::string path = PHONEDB_PRINTER_DEVICE);
  ~DevicePrinter() override;
  DevicePrinter(const DevicePrinter&) = delete;
  DevicePrinter& operator=(const DevicePrinter&) = delete;

  // Opens the device for writing (without creating it; a pipe without a reader does not
  // open). A device that does not open is not reported here: every Send of the run fails.
  void Open() override;
  // Writes the text at once, each carriage return followed by a line feed. False when the
  // device is not open, a write fails, or a stop signal is pending or arrives while the
  // device holds the write up; part of the text may have gone out then.
  bool Send(std::string_view text) override;
  void Close() override;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace phonedb
