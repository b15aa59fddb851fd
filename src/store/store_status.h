// What a store operation answers. Every outcome a user can cause is a status, never an
// exception: success, a refusal that changed nothing, or a damaged file / software error.
// The numbers are the ones the screens and the tool's messages show ("status 101"), so
// StatusNumber gives them back unchanged.
#pragma once

#include <ostream>

namespace phonedb {

enum class StoreStatus : int {
  kOk = 0,
  // Not successful: a key absent, no greater key, a table missing, a definition or block
  // size refused, a store in use by another program.
  kNotFound = 1,
  // A damaged file, or a call no sound program makes (an impossible table number).
  kDamaged = -1,
  // A write that would need a level above the highest the descent path holds.
  kTooDeep = 100,
  // A write that would need a block above the highest block number.
  kStoreFull = 101,
};

// The status as the number screens and messages show.
constexpr int StatusNumber(StoreStatus status) {
  return static_cast<int>(status);
}
// A refusal: not successful, nothing changed (kNotFound, kTooDeep, kStoreFull).
constexpr bool IsRefusal(StoreStatus status) {
  return StatusNumber(status) > 0;
}
// A damaged file or a software error.
constexpr bool IsSoftwareError(StoreStatus status) {
  return StatusNumber(status) < 0;
}

// Writes the status's number, as messages have always shown it.
inline std::ostream& operator<<(std::ostream& out, StoreStatus status) {
  return out << StatusNumber(status);
}

}  // namespace phonedb
