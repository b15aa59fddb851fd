// The key an imported card gets when it brings none.
#pragma once

#include <functional>
#include <string>
#include <string_view>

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

}  // namespace phonedb
