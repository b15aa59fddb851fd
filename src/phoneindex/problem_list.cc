#include "phoneindex/problem_list.h"

#include <algorithm>
#include <cstdio>

namespace phonedb {

void ProblemList::Add(std::string_view kind, std::string text) {
  auto found =
      std::find_if(kinds_.begin(), kinds_.end(), [&](const Kind& k) { return k.name == kind; });
  if (found == kinds_.end()) {
    kinds_.push_back({std::string(kind), 0});
    found = kinds_.end() - 1;
  }
  if (++found->count <= perKind_) kept_.push_back(std::move(text));
}

std::vector<std::string> ProblemList::Lines() const {
  std::vector<std::string> lines = kept_;
  for (const Kind& kind : kinds_) {
    if (kind.count > perKind_) {
      lines.push_back("... and " + std::to_string(kind.count - perKind_) + " more " + kind.name);
    }
  }
  return lines;
}

int64_t ProblemList::Count(std::string_view kind) const {
  for (const Kind& k : kinds_) {
    if (k.name == kind) return k.count;
  }
  return 0;
}

std::string Quoted(std::string_view bytes) {
  std::string quoted = "\"";
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      quoted.push_back(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      quoted += escaped;
    }
  }
  return quoted + "\"";
}

}  // namespace phonedb
