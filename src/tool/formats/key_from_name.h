// The key an imported card gets when it brings none.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace phonedb {

// A key of 10 characters made from a name (UTF-8): the letters and digits of `lastName`, or
// of `firstName` when the last name has none, or "ENTRY" when neither has any; letters in
// upper case, accented Latin letters as their base letters (Müller gives MULLER), every
// other character left out; cut to 10 characters and filled with blanks. When `taken`
// answers true for that key, the numbers 2, 3, ... are tried in turn, each replacing the
// end of the name so that name and number fit in 10 (SMITH2, MACDONALD2, MACDONAL10), and
// the first key not taken is the answer.
std::string KeyFromName(std::string_view lastName, std::string_view firstName,
                        const std::function<bool(const std::string&)>& taken);

// KeyFromName for many cards in a row whose keys, once made, stay taken (an import): for each
// name it remembers the number it got to, and goes on from there next time, so that the cards
// that share a name cost the same each, however many they are. Gives the keys KeyFromName
// gives as long as no key is freed in between.
class NameKeys {
 public:
  std::string Make(std::string_view lastName, std::string_view firstName,
                   const std::function<bool(const std::string&)>& taken);

 private:
  // By the name's letters as the key starts with them: the number to try first (a name that
  // is not here: the name alone).
  std::unordered_map<std::string, unsigned long> next_;
};

}  // namespace phonedb
