// Names for the benchmarks' generated contacts.
#pragma once

#include <string>

namespace phonedb::bench {

// A name of letters only, one for each number below 26^6, so that keys made from names differ.
inline std::string Letters(int number) {
  std::string letters(6, 'a');
  for (int i = 5; i >= 0; --i) {
    letters[static_cast<size_t>(i)] = static_cast<char>('a' + number % 26);
    number /= 26;
  }
  return letters;
}

}  // namespace phonedb::bench
