// Tables of cases for parameterised suites, named so that a failure says which case failed:
// in the test's name (CaseName) and where GoogleTest prints the parameter (NamedCase).
//
//   struct KeyCase : NamedCase { Keys keys; int field; };
//   INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, ::testing::Values(KeyCase{"UpStays", {kUp}, 0}),
//                            CaseName());
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <type_traits>

namespace phonedb::testing {

// The first member of a case: its name, a test-name word such as "UpOnTheKeyStays".
struct NamedCase {
  const char* name;

  friend std::ostream& operator<<(std::ostream& out, const NamedCase& c) { return out << c.name; }
};

// Names a parameterised test after its case's `name`, or after a text parameter itself (a
// terminal type, a locale), with every character a test name cannot hold made '_'.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    std::string name;
    if constexpr (std::is_convertible_v<Case, const char*>) {
      name = info.param;
    } else {
      name = info.param.name;
    }
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
  }
};

}  // namespace phonedb::testing
