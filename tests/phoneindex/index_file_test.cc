#include "phoneindex/index_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "phoneindex/phone_index.h"
#include "support/fakes.h"

namespace phonedb {
namespace {

std::string Record(const std::string& number, const std::string& key) {
  return number + " " + key + "\r\n";
}

// "1" -> "1000000000": short names for numbers in hand-made files.
std::string N(const std::string& lead) {
  return lead + std::string(10 - lead.size(), '0');
}

class IndexFileTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir.File("phno2key.txt"); }

  void WriteNumbers(const std::vector<std::string>& numbers) {
    std::string bytes;
    for (size_t i = 0; i < numbers.size(); ++i) {
      std::string key = "K" + std::to_string(i + 1);
      bytes += Record(numbers[i], key + std::string(10 - key.size(), ' '));
    }
    testing::WriteFile(Path(), bytes);
  }

  testing::TempDir dir;
  PhoneIndex index{dir.path()};
};

// The search written out step by step, reading from a list of numbers.
int ReferenceFind(const std::vector<std::string>& numbers, const std::string& k) {
  int n = static_cast<int>(numbers.size());
  auto at = [&](int position) { return numbers[position - 1]; };
  if (at(1) == k || k < at(1)) return 1;
  if (at(n) == k || k > at(n)) return n;
  int lo = 1, hi = n, step = (n - 1) / 2, position = n;
  std::string current = at(n);
  while (current != k && hi > lo) {
    position = lo + step;
    current = at(position);
    if (k > current) lo = position;
    if (k < current) hi = position - 1;
    step = (step - 1) / 2;
    if (step < 1) step = 1;
  }
  return position;
}

TEST_F(IndexFileTest, AbsentFileIsAnEmptyIndexAndLeavesNoFile) {
  IndexFile file = index.OpenForLookup();
  EXPECT_EQ(file.RecordCount(), 0);
  file.Close();
  EXPECT_FALSE(testing::FileExists(Path()));
}

TEST_F(IndexFileTest, EmptyFileIsDeletedWhenClosed) {
  testing::WriteFile(Path(), "");
  { IndexFile file = index.OpenForLookup(); }
  EXPECT_FALSE(testing::FileExists(Path()));
}

TEST_F(IndexFileTest, ReadsRecordsByPosition) {
  WriteNumbers({N("1"), N("2"), N("3")});
  IndexFile file = index.OpenForLookup();
  ASSERT_EQ(file.RecordCount(), 3);
  file.Read(2);
  EXPECT_EQ(file.Current().number, N("2"));
  EXPECT_EQ(file.Current().key, "K2        ");
  for (int outside : {0, 4, -1}) {
    file.Read(outside);
    EXPECT_EQ(file.Current().number, std::string(10, ' '));
    EXPECT_EQ(file.Current().key, std::string(10, ' '));
  }
  file.Close();
  EXPECT_EQ(testing::ReadFile(Path()).size(), 69u);
}

TEST_F(IndexFileTest, SearchOfOneAndTwoRecords) {
  struct Case {
    std::vector<std::string> numbers;
    std::string k;
    int position;
  };
  const std::vector<Case> cases = {
      {{N("5")}, N("5"), 1},         {{N("5")}, N("1"), 1},         {{N("5")}, N("9"), 1},
      {{N("3"), N("6")}, N("3"), 1}, {{N("3"), N("6")}, N("6"), 2}, {{N("3"), N("6")}, N("1"), 1},
      {{N("3"), N("6")}, N("9"), 2}, {{N("3"), N("6")}, N("4"), 2},
  };
  for (const Case& c : cases) {
    WriteNumbers(c.numbers);
    IndexFile file = index.OpenForLookup();
    EXPECT_EQ(file.FindNumber(c.k), c.position) << c.numbers.size() << " " << c.k;
    file.Read(c.position);
    std::string stoppedOn = file.Current().number;
    EXPECT_EQ(file.FindNumber(c.k), c.position);
    EXPECT_EQ(file.Current().number, stoppedOn);
  }
}

TEST_F(IndexFileTest, SearchStopsWhereItsProbesLeadInAnUnsortedFile) {
  // Record 2 also holds 5..., but the probes go 1, 7, 4, 5 and stop at record 5.
  WriteNumbers({N("1"), N("5"), N("2"), N("3"), N("5"), N("4"), N("9")});
  IndexFile file = index.OpenForLookup();
  EXPECT_EQ(file.FindNumber(N("5")), 5);
  EXPECT_EQ(file.Current().key, "K5        ");
}

TEST_F(IndexFileTest, SearchFollowsTheFixedProbeSequence) {
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    int n = std::uniform_int_distribution<int>(1, round < 300 ? 40 : 1500)(random);
    std::vector<std::string> numbers(n);
    for (std::string& number : numbers) {
      number = N(std::to_string(std::uniform_int_distribution<int>(10, 30)(random)));
    }
    if (round % 2 == 0) std::sort(numbers.begin(), numbers.end());
    WriteNumbers(numbers);
    IndexFile file = index.OpenForLookup();
    for (int lead = 9; lead <= 31; ++lead) {
      std::string k = N(std::to_string(lead));
      int expected = ReferenceFind(numbers, k);
      ASSERT_EQ(file.FindNumber(k), expected) << "n=" << n << " k=" << k;
      EXPECT_EQ(file.Current().number, numbers[expected - 1]);
      bool present = std::find(numbers.begin(), numbers.end(), k) != numbers.end();
      if (round % 2 == 0) {
        EXPECT_EQ(file.Current().number == k, present);  // sorted: found when present
      }
    }
  }
}

TEST_F(IndexFileTest, CountsTheNearestWholeNumberOfRecords) {
  const std::string two = Record(N("1"), "A         ") + Record(N("2"), "B         ");
  struct Case {
    std::string bytes;
    int count;
    std::string lastNumber, lastKey;
  };
  const std::vector<Case> cases = {
      {two + "12345", 2, N("2"), "B         "},  // 5 stray bytes are no record
      {two + "34567890123", 2, N("2"), "B         "},
      {two + "345678901234", 3, "3456789012", "4         "},  // 12 bytes are a record
      {two + "3000000000 CC", 3, N("3"), "CC        "},
      {two + "3000000000 CCCCCCCCCC\r", 3, N("3"), "CCCCCCCCCC"},
      {"12345", 0, "          ", "          "},
  };
  for (const Case& c : cases) {
    testing::WriteFile(Path(), c.bytes);
    IndexFile file = index.OpenForLookup();
    ASSERT_EQ(file.RecordCount(), c.count) << c.bytes.size();
    file.Read(c.count);
    EXPECT_EQ(file.Current().number, c.lastNumber) << c.bytes.size();
    EXPECT_EQ(file.Current().key, c.lastKey) << c.bytes.size();
    file.Close();
    // A look-up never changes the file; only an empty index disappears.
    EXPECT_EQ(testing::ReadFile(Path()), c.count == 0 ? "" : c.bytes);
  }
}

TEST_F(IndexFileTest, MovedFileIsClosedOnce) {
  WriteNumbers({N("1")});
  std::vector<IndexFile> files;
  files.reserve(2);
  files.push_back(index.OpenForLookup());
  files.push_back(std::move(files.front()));
  files.front().Close();  // moved from: nothing to close
  EXPECT_EQ(files.back().RecordCount(), 1);
  files.clear();
  EXPECT_TRUE(testing::FileExists(Path()));
}

TEST(IndexFileDeathTest, FailingFileSystemEndsTheProgram) {
  // An absent index is an empty one; a path that cannot name a file is a failure.
  PhoneIndex lost("/dev/null");
  EXPECT_EXIT(lost.OpenForLookup(), ::testing::ExitedWithCode(2), "cannot open");
}

}  // namespace
}  // namespace phonedb
