// The answer of a check that can refuse: passed, or refused with its reason. One type for
// every check of the entry layer and above that tells why it refused: the configuration
// table, the entry's shape, the checks of a write, the opening of a tool's session. A
// reason is words for a message (std::string), or what a screen shows of it (EntryCheck).
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace phonedb {

template <typename Why = std::string>
class [[nodiscard]] CheckResult {
 public:
  static CheckResult Pass() { return CheckResult(); }
  static CheckResult Refuse(Why reason) {
    CheckResult result;
    result.reason_ = std::move(reason);
    return result;
  }

  bool Passed() const { return !reason_.has_value(); }
  // Only for a refusal.
  const Why& Reason() const { return *reason_; }

 private:
  std::optional<Why> reason_;
};

}  // namespace phonedb
