#include "entry/gathered_entries.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace phonedb {
namespace {

constexpr size_t kKey = 10;
constexpr size_t kRecord = 393;

// Records of every shape the packing meets: runs of blanks and zero bytes, runs longer than
// one count holds, the marking byte alone and in runs, every byte value.
std::string RecordOfShape(int shape, std::mt19937& random) {
  std::string record(kRecord, ' ');
  switch (shape % 5) {
    case 0:
      for (char& c : record) c = static_cast<char>(random() % 256);
      break;
    case 1:
      record.replace(0, 20, "Smith     Anna      ");
      std::fill(record.begin() + 200, record.end(), '\0');
      break;
    case 2:
      record.assign(kRecord, static_cast<char>(0xF5));
      break;
    case 3:
      for (size_t i = 0; i < kRecord; ++i)
        record[i] = static_cast<char>(i % 7 == 0 ? 0xF5 : (i / 5) % 3 + 'a');
      break;
    default:
      for (size_t i = 0; i < kRecord; i += 1 + random() % 9)
        record[i] = static_cast<char>(random() % 256);
      break;
  }
  return record;
}

std::string KeyOf(std::mt19937& random) {
  std::string key(kKey, ' ');
  const size_t length = 1 + random() % kKey;
  // A few key bytes, so that keys repeat and some sort by their high bytes.
  for (size_t i = 0; i < length; ++i) key[i] = static_cast<char>("AZ\x80\xF5\x01"[random() % 5]);
  return key;
}

// Against a map of whole records (more than one chunk of them): every record read back as
// stored, the last one stored
// under a key winning, the visit in the map's order.
TEST(GatheredEntriesTest, GivesBackEveryRecordAsStoredInKeyOrder) {
  std::mt19937 random(19);
  GatheredEntries gathered(kKey, kRecord);
  std::map<std::string, std::string> model;
  std::string found;
  for (int n = 0; n < 8000; ++n) {
    std::string key = KeyOf(random);
    std::string record = RecordOfShape(n, random);
    EXPECT_EQ(gathered.Find(key, found), model.count(key) > 0);
    if (model.count(key) > 0) {
      EXPECT_EQ(found, model[key]);
    }
    gathered.Put(key, record);
    model[key] = record;
    ASSERT_EQ(gathered.Size(), model.size());
  }
  auto expected = model.begin();
  gathered.VisitInKeyOrder([&](std::string_view key, std::string_view record) {
    ASSERT_NE(expected, model.end());
    EXPECT_EQ(key, expected->first);
    EXPECT_EQ(record, expected->second);
    ++expected;
  });
  EXPECT_EQ(expected, model.end());
  gathered.Clear();
  EXPECT_EQ(gathered.Size(), 0u);
  EXPECT_FALSE(gathered.Find(model.begin()->first, found));
}

}  // namespace
}  // namespace phonedb
