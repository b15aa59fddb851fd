#include "form/console_store_diagnostics.h"

namespace phonedb {

void ConsoleStoreDiagnostics::WriteLine(const std::vector<std::string>& items, LineLayout layout) {
  size_t index = 0;
  for (const std::string& item : items) {
    console_.Write(item);
    if (layout == LineLayout::kZoned && ++index < items.size()) console_.NextZone();
  }
  console_.NewLine();
}

}  // namespace phonedb
