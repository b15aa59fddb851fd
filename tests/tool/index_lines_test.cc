#include "tool/index_lines.h"

#include <gtest/gtest.h>

namespace phonedb {
namespace {

std::string Line(const std::string& number, const std::string& key) {
  std::string padded = key;
  padded.resize(10, ' ');
  return number + " " + padded + "\r\n";
}

IndexPair Pair(const std::string& number, std::string key) {
  key.resize(10, ' ');
  return {number, key};
}

TEST(IndexLinesTest, ASoundFileHasNoProblems) {
  const std::string bytes =
      Line("4165551234", "SMITH") + Line("4165551234", "JONES") + Line("5145550000", "SMITH");
  IndexLines read = ReadIndexLines(bytes);
  EXPECT_TRUE(read.problems.empty());
  ASSERT_EQ(read.lines.size(), 3u);
  EXPECT_EQ(read.lines[1].pair, Pair("4165551234", "JONES"));
  EXPECT_EQ(read.lines[2].line, 3);
  EXPECT_TRUE(ReadIndexLines("").problems.empty());
}

TEST(IndexLinesTest, ReportsEveryFaultOfTheLines) {
  const std::string a = Line("1111111111", "A");
  const std::string b = Line("2222222222", "B");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<IndexProblem> problems;
    size_t linesRead;
  };
  const Case cases[] = {
      {"LF line ends",
       "1111111111 A         \n2222222222 B         \n",
       {{1, "the line ends with LF alone, not CR LF"},
        {2, "the line ends with LF alone, not CR LF"}},
       2},
      {"cut last line", a + "2222222222 B", {{2, "no line end after the last line"}}, 2},
      {"short line", a + "22222 B\r\n", {{2, "9 bytes, not 23"}}, 1},
      {"long line", a + "2222222222 B          x\r\n", {{2, "25 bytes, not 23"}}, 2},
      {"bad number",
       "11111x1111 A         \r\n",
       {{1, "the number 11111x1111 is not ten digits"}},
       1},
      {"no separator",
       "1111111111-A         \r\n",
       {{1, "no blank between the number and the key"}},
       1},
      {"out of order", b + a, {{2, "out of order: 1111111111 after 2222222222"}}, 2},
      {"repeated pair", a + b + b, {{3, "repeats 2222222222 B          of an earlier line"}}, 3},
      {"stray control byte", "1111111111 A\x01        \r\n", {}, 1},
      {"CR missing in a 23-byte line",
       "1111111111 A          \n",
       {{1, "the line does not end with CR LF"}},
       1},
  };
  for (const Case& c : cases) {
    IndexLines read = ReadIndexLines(c.bytes);
    ASSERT_EQ(read.problems.size(), c.problems.size()) << c.name;
    for (size_t i = 0; i < c.problems.size(); ++i) {
      EXPECT_EQ(read.problems[i].line, c.problems[i].line) << c.name;
      EXPECT_EQ(read.problems[i].message, c.problems[i].message) << c.name;
    }
    EXPECT_EQ(read.lines.size(), c.linesRead) << c.name;
  }
}

TEST(IndexLinesTest, LinesPastAnyOldRecordLimitAreNoProblem) {
  std::string bytes;
  for (int i = 0; i < 32768; ++i) bytes += Line("1111111111", "K" + std::to_string(i));
  IndexLines read = ReadIndexLines(bytes);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_EQ(read.lines.size(), 32768u);
}

TEST(IndexLinesTest, ComparesTheLinesWithTheEntriesNumbers) {
  IndexLines read = ReadIndexLines(Line("1111111111", "A") + Line("2222222222", "GONE"));
  std::vector<IndexProblem> problems = CompareIndexLines(
      read.lines, {Pair("1111111111", "A"), Pair("3333333333", "A"), Pair("3333333333", "A")});
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].line, 2);
  EXPECT_EQ(problems[0].message,
            "2222222222 GONE      : no stored entry with this key holds this number");
  EXPECT_EQ(problems[1].line, 0);
  EXPECT_EQ(problems[1].message,
            "the number 3333333333 of the entry A          is not in the index");
  EXPECT_TRUE(
      CompareIndexLines(read.lines, {Pair("2222222222", "GONE"), Pair("1111111111", "A")}).empty());
}

TEST(IndexLinesTest, WritesPairsSortedKeepingTheOrderOfEqualNumbers) {
  const std::vector<IndexPair> pairs = {Pair("5555555555", "ANNE"), Pair("1111111111", "ANNE"),
                                        Pair("5555555555", "ANNE"), Pair("5555555555", "BOB"),
                                        Pair("3333333333", "BOB"),  Pair("5555555555", "ALICE")};
  const std::string bytes = IndexBytes(pairs);
  EXPECT_EQ(bytes, Line("1111111111", "ANNE") + Line("3333333333", "BOB") +
                       Line("5555555555", "ANNE") + Line("5555555555", "BOB") +
                       Line("5555555555", "ALICE"));
  IndexLines read = ReadIndexLines(bytes);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_TRUE(CompareIndexLines(read.lines, pairs).empty());
  EXPECT_EQ(IndexBytes({}), "");
}

}  // namespace
}  // namespace phonedb
