// Helpers for tests of the entry record and the phone-number index: the shipped field table and
// byte strings written as lists of byte values.
#pragma once

#include <cstdlib>
#include <initializer_list>
#include <string>

#include "entry/configuration_table.h"

namespace phonedb::testing {

inline FieldTable ShippedFields() {
  AppConfig config;
  FieldTable fields;
  if (!LoadConfiguration(ShippedConfigurationItems(), config, fields).Passed()) std::abort();
  return fields;
}

// {41, 65, 55} as the three bytes of those values.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes.push_back(static_cast<char>(value));
  return bytes;
}

}  // namespace phonedb::testing
