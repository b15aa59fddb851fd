#include "platform/string_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace phonedb {
namespace {

TEST(StringTableTest, NumbersEachStringOnceInTheOrderItCame) {
  StringTable table;
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.Find("smith"), StringTable::kNone);
  struct Case {
    std::string text;
    uint32_t number;
    bool added;
  };
  // The empty string, a string that starts another, and strings again.
  const Case cases[] = {
      {"smith", 0, true}, {"", 1, true},       {"smit", 2, true},  {"smith", 0, false},
      {"", 1, false},     {"smith2", 3, true}, {"smit", 2, false},
  };
  for (const Case& c : cases) {
    bool added = !c.added;
    EXPECT_EQ(table.Add(c.text, added), c.number) << c.text;
    EXPECT_EQ(added, c.added) << c.text;
  }
  EXPECT_EQ(table.size(), 4u);
  for (const Case& c : cases) {
    EXPECT_EQ(table.Find(c.text), c.number) << c.text;
    EXPECT_EQ(table.At(c.number), c.text);
  }
  EXPECT_FALSE(table.Holds("smi"));
  EXPECT_FALSE(table.Holds("smith "));
}

// Many strings that share long beginnings, as identities do: the table grows many times and
// answers as a std::set does.
TEST(StringTableTest, AnswersAsASetAcrossGrowth) {
  StringTable table;
  std::set<std::string> added;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = "name q" + std::to_string(i * 7919 % 5000) + "|anna||";
    bool wasAdded = false;
    const uint32_t number = table.Add(text, wasAdded);
    EXPECT_EQ(wasAdded, added.insert(text).second) << text;
    EXPECT_EQ(table.At(number), text);
  }
  EXPECT_EQ(table.size(), added.size());
  for (const std::string& text : added) EXPECT_TRUE(table.Holds(text)) << text;
  EXPECT_FALSE(table.Holds("name q5000|anna||"));
}

}  // namespace
}  // namespace phonedb
