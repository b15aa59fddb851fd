// Feeds arbitrary bytes to the reader of import-keys.txt: the mappings it keeps must be
// written and read back the same, without a problem.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tool/formats/import_keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  phonedb::ImportKeys keys = phonedb::ImportKeys::Parse(text, problems);
  std::vector<std::string> again;
  phonedb::ImportKeys reread = phonedb::ImportKeys::Parse(keys.Text(), again);
  if (!again.empty() || reread.keys() != keys.keys()) abort();
  for (const auto& [identity, key] : keys.keys()) {
    if (key.size() != 10 || reread.Find(identity) != key) abort();
  }
  return 0;
}
