// The store's diagnostic lines on phonedb's screen, at the console cursor: zoned lines in
// print zones, joined lines as written.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "store/store_diagnostics.h"

namespace phonedb {

class ConsoleStoreDiagnostics : public StoreDiagnostics {
 public:
  explicit ConsoleStoreDiagnostics(Console& console) : console_(console) {}
  void WriteLine(const std::vector<std::string>& items, LineLayout layout) override;

 private:
  Console& console_;
};

}  // namespace phonedb
