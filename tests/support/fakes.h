// Test doubles for the platform services: a fixed date, a printer that keeps what it is sent
// (and can be made to fail), and a temporary directory. The scripted keyboard has a header of
// its own: support/scripted_keyboard.h.
#pragma once

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/printer.h"

namespace phonedb::testing {

class FixedClock : public Clock {
 public:
  FixedClock(std::string month = "03", std::string day = "15", std::string year = "1995")
      : date_{std::move(month), std::move(day), std::move(year)} {}
  SystemDate Today() override { return date_; }
  void Set(SystemDate date) { date_ = std::move(date); }

 private:
  SystemDate date_;
};

// Keeps every byte sent, carriage returns already widened to CR LF as the device gets them.
// `failAfterBytes` >= 0 makes the send fail once that many bytes have gone out in a run.
class MemoryPrinter : public Printer {
 public:
  void Open() override;
  bool Send(std::string_view text) override;
  void Close() override { ++closes; }

  std::string output;
  long failAfterBytes = -1;
  int opens = 0;
  int closes = 0;

 private:
  long sentThisRun_ = 0;
};

// A fresh empty directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file helpers for byte-for-byte comparisons. ReadFile of an absent file is "".
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

}  // namespace phonedb::testing
