// Feeds arbitrary bytes to the reader of import-keys.txt: the mappings it keeps must be
// written and read back the same, without a problem, in key order; the keys it keeps are those
// of its mappings; and the text made in the bytes read is the text made afresh.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tool/formats/import_keys.h"

namespace {

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> problems;
  phonedb::ImportKeys keys = phonedb::ImportKeys::Parse(text, problems);
  std::vector<std::string> again;
  phonedb::ImportKeys reread = phonedb::ImportKeys::Parse(keys.Text(), again);
  if (!again.empty() || reread.keys() != keys.keys()) abort();
  for (const auto& [identity, key] : keys.keys()) {
    if (key.size() != 10 || reread.Find(identity) != key || !keys.FileKeeps(key)) abort();
  }
  const std::vector<std::string_view> mapped = keys.MappedKeys();
  for (std::string_view key : mapped) {
    std::string other(key);
    other.back() = static_cast<char>(other.back() + 1);
    if (!std::binary_search(mapped.begin(), mapped.end(), other) && keys.FileKeeps(other)) {
      abort();
    }
  }
  // New mappings and one read given another key: every line written is one, in key order.
  std::vector<std::string> unused;
  phonedb::ImportKeys changed = phonedb::ImportKeys::Parse(text, unused);
  const std::string identity = text.substr(0, std::min<size_t>(size, 12));
  changed.Set("uid " + identity, "NEW       ");
  changed.Set("name " + identity, "A\\B       ");
  if (!keys.keys().empty()) changed.Set(keys.keys().begin()->first, "ZZZ       ");
  const std::string written = changed.Text();
  const std::vector<std::string_view> lines = LinesOf(written);
  if (!written.empty() && written.back() != '\n') abort();
  if (std::adjacent_find(lines.begin(), lines.end(), std::greater_equal<>()) != lines.end())
    abort();
  if (lines.size() != changed.keys().size()) abort();
  if (std::move(changed).Text() != written) abort();
  // New mappings only: where they may go at the end of the file, the file with them added
  // reads as every mapping, without a problem the file did not have, and in key order again.
  phonedb::ImportKeys added = phonedb::ImportKeys::Parse(text, unused);
  if (!added.Find("uid " + identity)) added.Set("uid " + identity, "NEW       ");
  if (!added.Find("name " + identity)) added.Set("name " + identity, "A\\B       ");
  if (added.Appendable()) {
    std::vector<std::string> appendedProblems;
    phonedb::ImportKeys appended =
        phonedb::ImportKeys::Parse(text + added.AppendedText(), appendedProblems);
    if (!appendedProblems.empty() || appended.keys() != added.keys()) abort();
    if (appended.Text() != added.Text()) abort();
  }
  return 0;
}
