#include "store/store_diagnostics.h"

#include <cstdio>

namespace phonedb {

namespace {

class StandardError : public StoreDiagnostics {
 public:
  void WriteLine(const std::vector<std::string>& items, LineLayout layout) override {
    std::string line;
    for (const std::string& item : items) {
      if (!line.empty() && layout == LineLayout::kZoned) line += ' ';
      line += item;
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
  }
};

}  // namespace

StoreDiagnostics& StandardErrorDiagnostics() {
  static StandardError diagnostics;
  return diagnostics;
}

}  // namespace phonedb
