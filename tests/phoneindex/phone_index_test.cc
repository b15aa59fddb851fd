#include "phoneindex/phone_index.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "entry/entry_image.h"
#include "entry/record_test_support.h"
#include "entry/text_rules.h"
#include "support/fakes.h"

namespace phonedb {
namespace {

const std::string kNone(10, ' ');

std::string Key(const std::string& name) {
  return FitToWidth(name, 10);
}

std::string Record(const std::string& number, const std::string& key) {
  return number + " " + Key(key) + "\r\n";
}

using Numbers = std::array<std::string, 4>;

// A stored image whose four telephone areas hold the numbers as the write packs them.
std::string ImageWith(const Numbers& numbers) {
  std::string image(kEntryImageLength + 10, '\0');
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::string area = numbers[i] == kNone ? "     " : NormalizePhoneNumber(numbers[i]).bytes;
    image.replace(kPhoneAreaOffsets[i], kPhoneAreaLength, area);
  }
  return image;
}

class PhoneIndexTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir.File("phno2key.txt"); }
  std::string Contents() const { return testing::ReadFile(Path()); }
  bool Exists() const { return testing::FileExists(Path()); }

  void Add(const std::string& key, const Numbers& numbers) {
    index.AddEntryNumbers(Key(key), numbers);
  }
  void Remove(const std::string& key, const Numbers& numbers) {
    index.RemoveEntryNumbers(Key(key), ImagePhoneNumbers(ImageWith(numbers)));
  }

  testing::TempDir dir;
  PhoneIndex index{dir.path()};
};

TEST_F(PhoneIndexTest, FirstAdditionCreatesTheFile) {
  Add("SMITH", {"4165551234", kNone, kNone, kNone});
  EXPECT_EQ(Contents(), Record("4165551234", "SMITH"));
}

TEST_F(PhoneIndexTest, BlankNumbersLeaveNoFile) {
  Add("SMITH", {kNone, kNone, kNone, kNone});
  EXPECT_FALSE(Exists());
  Add("SMITH", {"416555123", "41655512345", "416-555-12", kNone});  // not ten digits: no number
  EXPECT_FALSE(Exists());
}

TEST_F(PhoneIndexTest, NumberRepeatedInOneEntryIsIndexedAndRemovedOnce) {
  const Numbers numbers = {"4165551234", kNone, kNone, "4165551234"};
  Add("SMITH", numbers);
  EXPECT_EQ(Contents(), Record("4165551234", "SMITH"));
  Remove("SMITH", numbers);
  EXPECT_FALSE(Exists());
  EXPECT_FALSE(testing::FileExists(dir.File("phno2key.tmp")));
}

TEST_F(PhoneIndexTest, RecordsKeepNumberOrderAndAdditionOrderWithinANumber) {
  Add("MID", {"5000000000", kNone, kNone, kNone});
  Add("SECOND", {"5000000000", kNone, kNone, kNone});
  Add("LOW", {"1000000000", kNone, kNone, kNone});
  Add("HIGH", {"9000000000", kNone, kNone, kNone});
  Add("THIRD", {kNone, "5000000000", kNone, "7000000000"});
  EXPECT_EQ(Contents(), Record("1000000000", "LOW") + Record("5000000000", "MID") +
                            Record("5000000000", "SECOND") + Record("5000000000", "THIRD") +
                            Record("7000000000", "THIRD") + Record("9000000000", "HIGH"));
}

TEST_F(PhoneIndexTest, AddingTheSameNumbersAgainChangesNothing) {
  const Numbers numbers = {"4165551234", "9055550000", kNone, "0415551234"};
  Add("SMITH", numbers);
  Add("JONES", {"4165551234", kNone, kNone, kNone});
  std::string once = Contents();
  Add("SMITH", numbers);
  EXPECT_EQ(Contents(), once);
}

TEST_F(PhoneIndexTest, PairAnywhereInItsRunIsFound) {
  // The search stops on record 4 (key C); A and E lie before and after it in the run.
  Add("LOW", {"1000000000", kNone, kNone, kNone});
  Add("HIGH", {"9000000000", kNone, kNone, kNone});
  for (std::string key : {"A", "B", "C", "D", "E"}) Add(key, {"5000000000", kNone, kNone, kNone});
  std::string before = Contents();
  Add("A", {"5000000000", kNone, kNone, kNone});
  Add("E", {"5000000000", kNone, kNone, kNone});
  EXPECT_EQ(Contents(), before);
  Remove("A", {"5000000000", kNone, kNone, kNone});
  Remove("E", {"5000000000", kNone, kNone, kNone});
  EXPECT_EQ(Contents(), Record("1000000000", "LOW") + Record("5000000000", "B") +
                            Record("5000000000", "C") + Record("5000000000", "D") +
                            Record("9000000000", "HIGH"));
}

TEST_F(PhoneIndexTest, RemovalTakesOnlyThisKeysRecords) {
  Add("A", {"5000000000", kNone, kNone, kNone});
  Add("B", {"5000000000", "6000000000", kNone, kNone});
  Add("C", {"5000000000", kNone, kNone, kNone});
  Remove("B", {"5000000000", "6000000000", kNone, kNone});
  EXPECT_EQ(Contents(), Record("5000000000", "A") + Record("5000000000", "C"));
  std::string before = Contents();
  Remove("D", {"5000000000", "1000000000", kNone, kNone});
  EXPECT_EQ(Contents(), before);
  EXPECT_FALSE(testing::FileExists(dir.File("phno2key.tmp")));
}

TEST_F(PhoneIndexTest, NumberOfDigitPairs32StaysBehindAfterRemoval) {
  // It packs to five blanks, which the stored image reads as no number.
  const Numbers numbers = {"3232323232", kNone, kNone, kNone};
  Add("GHOST", numbers);
  index.lastLookupNumber = "3232323232";
  Remove("GHOST", numbers);
  EXPECT_EQ(Contents(), Record("3232323232", "GHOST"));
  EXPECT_EQ(index.lastLookupNumber, "3232323232");  // nothing to remove: memory kept
}

TEST_F(PhoneIndexTest, RemovalEmptiesTheLookUpMemory) {
  index.lastLookupNumber = "4165551234";
  index.lastLookupPosition = 3;
  Remove("NOBODY", {"4165551234", kNone, kNone, kNone});
  EXPECT_EQ(index.lastLookupNumber, "");
  EXPECT_FALSE(Exists());
}

TEST_F(PhoneIndexTest, RemovalFromAnEmptyFileDeletesIt) {
  testing::WriteFile(Path(), "");
  Remove("SMITH", {"4165551234", kNone, kNone, kNone});
  EXPECT_FALSE(Exists());
}

TEST_F(PhoneIndexTest, FileWithStrayBytesIsMadeWholeWhenChanged) {
  const std::string two = Record("2000000000", "A") + Record("4000000000", "B");
  struct Case {
    std::string tail;      // after two whole records
    std::string expected;  // after adding 9000000000 under C
  };
  const std::vector<Case> cases = {
      {"12345", two + Record("9000000000", "C")},
      {"3000000000 CC", two + Record("3000000000", "CC") + Record("9000000000", "C")},
      {"3000000000 CCCCCCCCCC\r",
       two + Record("3000000000", "CCCCCCCCCC") + Record("9000000000", "C")},
  };
  for (const Case& c : cases) {
    testing::WriteFile(Path(), two + c.tail);
    Add("C", {"9000000000", kNone, kNone, kNone});
    EXPECT_EQ(Contents(), c.expected) << c.tail;
    testing::WriteFile(Path(), two + c.tail);
    Add("C", {"1000000000", kNone, kNone, kNone});
    EXPECT_EQ(Contents(), Record("1000000000", "C") + c.expected.substr(0, c.expected.size() - 23))
        << c.tail;
  }
  testing::WriteFile(Path(), two + "3000000000 CC");
  Remove("A", {"2000000000", kNone, kNone, kNone});
  EXPECT_EQ(Contents(), Record("4000000000", "B") + Record("3000000000", "CC"));
}

// The look-up by number without a program: what it answers and how its memory steps through
// the records of one number, wrapping after the last.
TEST_F(PhoneIndexTest, LookUpAnswersTheKeysOfANumberInTurn) {
  EXPECT_EQ(index.LookUpNumber("4165551234").status, LookupStatus::kNoNumbers);
  EXPECT_FALSE(Exists());
  Add("AA", {"1000000000", kNone, kNone, kNone});
  Add("BB", {"4165551234", kNone, kNone, kNone});
  Add("CC", {"4165551234", "9000000000", kNone, kNone});
  EXPECT_EQ(index.LookUpNumber("5000000000").status, LookupStatus::kNoSuchNumber);
  EXPECT_EQ(index.lastLookupNumber, "");

  std::vector<std::string> keys;
  for (int i = 0; i < 4; ++i) {
    NumberLookup lookup = index.LookUpNumber("4165551234");
    ASSERT_EQ(lookup.status, LookupStatus::kFound);
    keys.push_back(lookup.key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{Key("BB"), Key("CC"), Key("BB"), Key("CC")}));
  EXPECT_EQ(index.lastLookupNumber, "4165551234");
  EXPECT_EQ(index.LookUpNumber("9000000000").key, Key("CC"));  // another number starts afresh
  EXPECT_EQ(index.LookUpNumber("4165551234").key, Key("BB"));
}

// Past 32,767 records, where 16-bit counts and positions would end: the file is written
// directly so the test stays fast.
constexpr int64_t kSixteenBitLimit = 32767;

TEST_F(PhoneIndexTest, RecordsPast32767AreIndexed) {
  std::string bytes;
  for (int64_t i = 0; i < kSixteenBitLimit; ++i) {
    bytes += Record(std::to_string(1000000000 + 2 * i), "K");
  }
  testing::WriteFile(Path(), bytes);
  Add("NEW", {"1000000001", "9999999999", "9999999998", kNone});  // 32,768th to 32,770th
  std::string expected = bytes.substr(0, 23) + Record("1000000001", "NEW") + bytes.substr(23) +
                         Record("9999999998", "NEW") + Record("9999999999", "NEW");
  // Compared as a whole: a printed difference of files this long would take minutes.
  EXPECT_TRUE(Contents() == expected);
  {
    IndexFile file = index.OpenForLookup();
    EXPECT_EQ(file.RecordCount(), kSixteenBitLimit + 3);
    EXPECT_EQ(file.FindNumber("9999999999"), kSixteenBitLimit + 3);
    EXPECT_EQ(file.FindNumber("9999999998"), kSixteenBitLimit + 2);
    EXPECT_EQ(file.FindNumber("1000000001"), 2);
  }
  for (const char* number : {"9999999999", "9999999998", "1000000001"}) {
    EXPECT_EQ(index.LookUpNumber(number).key, Key("NEW")) << number;
  }
  Add("NEW", {"9999999999", kNone, kNone, kNone});
  EXPECT_TRUE(Contents() == expected);
  Remove("NEW", {"1000000001", "9999999998", "9999999999", kNone});
  EXPECT_TRUE(Contents() == bytes);
}

TEST_F(PhoneIndexTest, LookUpCyclesThroughARunAcrossPosition32767) {
  // Records 32,765 to 32,770 hold one number under six keys; the rest are other numbers.
  const std::string shared = "5555555555";
  std::vector<std::string> keys;
  std::string bytes;
  for (int64_t i = 1; i < kSixteenBitLimit - 2; ++i) {
    bytes += Record(std::to_string(1000000000 + i), "LOW");
  }
  for (int k = 0; k < 6; ++k) {
    keys.push_back(Key("RUN" + std::to_string(k)));
    bytes += Record(shared, keys.back());
  }
  for (int64_t i = 0; i < 100; ++i) bytes += Record(std::to_string(9000000000 + i), "HIGH");
  testing::WriteFile(Path(), bytes);

  NumberLookup first = index.LookUpNumber(shared);
  ASSERT_EQ(first.status, LookupStatus::kFound);
  auto start = std::find(keys.begin(), keys.end(), first.key);
  ASSERT_NE(start, keys.end());
  EXPECT_GE(index.lastLookupPosition, kSixteenBitLimit - 2);
  // Each further look-up shows the next record of the run, the first again after the last.
  size_t at = static_cast<size_t>(start - keys.begin());
  for (int step = 1; step <= 13; ++step) {
    NumberLookup next = index.LookUpNumber(shared);
    ASSERT_EQ(next.status, LookupStatus::kFound);
    EXPECT_EQ(next.key, keys[(at + step) % keys.size()]) << "step " << step;
    EXPECT_EQ(index.lastLookupPosition,
              kSixteenBitLimit - 2 + static_cast<int64_t>((at + step) % keys.size()));
  }
}

// The index as a multimap from number to key: equal numbers keep their insertion order.
class IndexModel {
 public:
  void Add(const std::string& key, const Numbers& numbers) {
    for (const std::string& number : numbers) {
      if (number != kNone && Find(number, key) == records_.end()) records_.emplace(number, key);
    }
  }
  void Remove(const std::string& key, const Numbers& numbers) {
    for (const std::string& number : numbers) {
      auto found = Find(number, key);
      if (found != records_.end()) records_.erase(found);
    }
  }
  std::string File() const {
    std::string bytes;
    for (const auto& [number, key] : records_) bytes += Record(number, key);
    return bytes;
  }

 private:
  std::multimap<std::string, std::string>::iterator Find(const std::string& number,
                                                         const std::string& key) {
    auto [first, last] = records_.equal_range(number);
    for (auto it = first; it != last; ++it) {
      if (it->second == key) return it;
    }
    return records_.end();
  }
  std::multimap<std::string, std::string> records_;
};

TEST_F(PhoneIndexTest, WritesAndPurgesMatchASortedModel) {
  std::mt19937 random(1995);
  auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
  std::vector<std::string> pool;
  // Few numbers for many keys, so that long runs of one number form.
  for (int i = 0; i < 8; ++i) pool.push_back(std::to_string(4160000000LL + 7919LL * i * i));
  std::map<std::string, Numbers> stored;  // entries the store would hold, by key
  IndexModel model;
  for (int step = 0; step < 600; ++step) {
    std::string key = "KEY" + std::to_string(pick(30));
    auto existing = stored.find(key);
    if (existing != stored.end() && pick(4) == 0) {  // purge
      Remove(key, existing->second);
      model.Remove(key, existing->second);
      stored.erase(existing);
    } else {  // write: the old numbers leave, the new ones come in
      Numbers numbers;
      for (std::string& number : numbers) number = pick(3) == 0 ? kNone : pool[pick(8)];
      if (existing != stored.end()) {
        Remove(key, existing->second);
        model.Remove(key, existing->second);
      }
      Add(key, numbers);
      model.Add(key, numbers);
      stored[key] = numbers;
    }
    ASSERT_EQ(Contents(), model.File()) << "step " << step;
    ASSERT_EQ(Exists(), !model.File().empty()) << "step " << step;
    ASSERT_FALSE(testing::FileExists(dir.File("phno2key.tmp")));
  }
}

// The maintenance steps written out one record at a time over a list of records, for files
// that a hand edit has left unsorted: there the positions the walks stop at decide the bytes.
class StepByStepIndex {
 public:
  using Entry = std::pair<std::string, std::string>;  // number, key

  explicit StepByStepIndex(std::vector<Entry> records) : records_(std::move(records)) {}

  void Add(const std::string& key, const Numbers& numbers) {
    for (const std::string& k : numbers) {
      int n = Count();
      if (k == kNone) continue;
      if (n == 0) {
        records_.push_back({k, key});
        continue;
      }
      int pos = Find(k);
      if (Holds(pos, k, key)) continue;
      while (At(pos).first >= k && pos > 1) --pos;
      while (pos < n && k >= At(pos).first && !Holds(pos, k, key)) ++pos;
      if (Holds(pos, k, key)) continue;
      if (pos == n && k >= At(n).first) {
        records_.push_back({k, key});
      } else {
        records_.insert(records_.begin() + (pos - 1), {k, key});
      }
    }
  }

  void Remove(const std::string& key, const Numbers& numbers) {
    for (const std::string& k : numbers) {
      int n = Count();
      if (k == kNone || n == 0) continue;
      int pos = Find(k);
      while (At(pos).first == k && pos > 1) --pos;
      if (At(pos).first != k && pos < n) ++pos;
      while (At(pos).first == k && At(pos).second != key && pos < n) ++pos;
      if (Holds(pos, k, key)) records_.erase(records_.begin() + (pos - 1));
    }
  }

  std::string File() const {
    std::string bytes;
    for (const auto& [number, key] : records_) bytes += Record(number, key);
    return bytes;
  }

 private:
  int Count() const { return static_cast<int>(records_.size()); }
  const Entry& At(int position) const { return records_[static_cast<size_t>(position - 1)]; }
  bool Holds(int position, const std::string& k, const std::string& key) const {
    return At(position).first == k && At(position).second == key;
  }
  int Find(const std::string& k) const {
    int n = Count();
    if (At(1).first == k || k < At(1).first) return 1;
    if (At(n).first == k || k > At(n).first) return n;
    int lo = 1, hi = n, step = (n - 1) / 2, pos = n;
    while (At(pos).first != k && hi > lo) {
      pos = lo + step;
      if (k > At(pos).first) lo = pos;
      if (k < At(pos).first) hi = pos - 1;
      step = std::max(1, (step - 1) / 2);
    }
    return pos;
  }

  std::vector<Entry> records_;
};

TEST_F(PhoneIndexTest, HandEditedUnsortedFileChangesWhereTheWalksStop) {
  std::mt19937 random(1996);
  auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
  auto number = [&] { return std::to_string(5000000000LL + pick(6)); };
  for (int round = 0; round < 300; ++round) {
    std::vector<StepByStepIndex::Entry> records;
    int n = pick(12);
    for (int i = 0; i < n; ++i) records.push_back({number(), Key("K" + std::to_string(pick(4)))});
    std::string bytes;
    for (const auto& [k, key] : records) bytes += Record(k, key);
    std::remove(Path().c_str());  // no records: no file
    if (!bytes.empty()) testing::WriteFile(Path(), bytes);
    StepByStepIndex reference(records);
    for (int change = 0; change < 4; ++change) {
      std::string key = "K" + std::to_string(pick(4));
      Numbers numbers;
      for (std::string& k : numbers) k = pick(3) == 0 ? kNone : number();
      if (pick(2) == 0) {
        Add(key, numbers);
        reference.Add(Key(key), numbers);
      } else {
        Remove(key, numbers);
        reference.Remove(Key(key), numbers);
      }
      ASSERT_EQ(Contents(), reference.File()) << "round " << round << " change " << change;
      ASSERT_EQ(Exists(), !reference.File().empty());
    }
  }
}

// The room for a change is there before it begins: the index's growth is reserved (its length
// kept), and a folder or an index the program may not write stops the change there.
TEST_F(PhoneIndexTest, ReservingRoomKeepsTheFileAndFindsWhatCannotBeWritten) {
  Add("A", {"4165551234", kNone, kNone, kNone});
  const std::string before = Contents();
  index.ReserveRoom(true);
  EXPECT_EQ(Contents(), before);
  struct stat info;
  ASSERT_EQ(::stat(Path().c_str(), &info), 0);
  EXPECT_GE(info.st_blocks * 512, static_cast<blkcnt_t>(before.size() + 4 * 23));

  // Root may write anything: the refusals are made as a user who owns neither.
  auto asAnotherUser = [] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(9);
  };
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Path().c_str(), 0444), 0);
  EXPECT_EXIT((asAnotherUser(), index.ReserveRoom(false)), ::testing::ExitedWithCode(2),
              "cannot write into the folder " + dir.path() + ": Permission denied");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    EXPECT_EXIT((asAnotherUser(), index.ReserveRoom(false)), ::testing::ExitedWithCode(2),
                "cannot open " + Path() + ": Permission denied");
  }
  EXPECT_EQ(Contents(), before);
}

}  // namespace
}  // namespace phonedb
