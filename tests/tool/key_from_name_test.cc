#include "tool/formats/key_from_name.h"

#include <gtest/gtest.h>

#include <set>

namespace phonedb {
namespace {

TEST(KeyFromNameTest, MakesAKeyFromTheNameAndMakesItUnique) {
  struct Case {
    const char* name;
    std::string lastName;
    std::string firstName;
    std::set<std::string> taken;
    std::string key;
  };
  const Case cases[] = {
      {"surname", "Smith", "John", {}, "SMITH     "},
      {"accents and marks", "M\xC3\xBCller-\xC5\x81ukasz", "", {}, "MULLERLUKA"},
      {"cut to ten", "Abercrombie-Fitch", "", {}, "ABERCROMBI"},
      {"digits kept", "R2 D2", "", {}, "R2D2      "},
      {"first name when no surname", "", "Cher", {}, "CHER      "},
      {"first name when surname has no letters", "---", "Cher", {}, "CHER      "},
      {"neither", "", "\xE2\x82\xAC", {}, "ENTRY     "},
      {"taken once", "Smith", "", {"SMITH     "}, "SMITH2    "},
      {"taken twice", "Smith", "", {"SMITH     ", "SMITH2    "}, "SMITH3    "},
      {"number replaces the end", "MacDonalds", "", {"MACDONALDS"}, "MACDONALD2"},
      {"two-digit number",
       "MacDonalds",
       "",
       {"MACDONALDS", "MACDONALD2", "MACDONALD3", "MACDONALD4", "MACDONALD5", "MACDONALD6",
        "MACDONALD7", "MACDONALD8", "MACDONALD9"},
       "MACDONAL10"},
  };
  for (const Case& c : cases) {
    std::string key = KeyFromName(c.lastName, c.firstName,
                                  [&](const std::string& k) { return c.taken.count(k) > 0; });
    EXPECT_EQ(key, c.key) << c.name;
  }
}

// Many cards of one name: the keys are those KeyFromName gives one card after the other, and
// each costs the same few look-ups however many came before it.
TEST(NameKeysTest, GivesKeyFromNamesKeysAtTheSameCostForEveryCardOfAName) {
  std::set<std::string> takenByOne = {"SMITH4    "};
  std::set<std::string> takenByMany = takenByOne;
  NameKeys keys;
  long lookUps = 0;
  for (int card = 0; card < 3000; ++card) {
    const char* name = card % 3 == 0 ? "Jones" : "Smith";
    std::string one =
        KeyFromName(name, "", [&](const std::string& k) { return takenByOne.count(k) > 0; });
    long before = lookUps;
    std::string many = keys.Make(name, "", [&](const std::string& k) {
      ++lookUps;
      return takenByMany.count(k) > 0;
    });
    ASSERT_EQ(many, one) << card;
    EXPECT_LE(lookUps - before, 3) << card;
    takenByOne.insert(one);
    takenByMany.insert(many);
  }
  EXPECT_EQ(keys.Make("Smith", "", [](const std::string&) { return false; }), "SMITH2001 ");
}

}  // namespace
}  // namespace phonedb
