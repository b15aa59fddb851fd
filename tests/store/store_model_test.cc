// The store against a model: long random sequences of writes, reads, read-nexts and purges,
// each checked against a std::map, with the store checker walking the file regularly and at
// the end, and the store closed and reopened midway. The environment variable
// PHONEDB_MODEL_SCALE (a factor, default 1) scales the number of operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/record_store_internals.h"
#include "store_test_support.h"
#include "support/named_case.h"

namespace phonedb::testing {
namespace {

// Percentages of write, purge, read; the rest are read-nexts.
struct Mix {
  int write;
  int purge;
  int read;
};

struct ModelShape : testing::NamedCase {
  int keyLength;
  int recordLength;
  int keySpace;  // keys drawn from this many; 0: any bytes, so nearly every key is new
  // Percentage of new keys that descend: they all go in at the left edge, where every split
  // leaves a node of the fewest entries behind, so the tree grows as tall as it can.
  int descending;
  int operations;
  Mix growth;          // the mix of the first quarter
  bool expectTooDeep;  // the run must meet the refusal of an eleventh level
};

double Scale() {
  const char* text = std::getenv("PHONEDB_MODEL_SCALE");
  if (text != nullptr) return std::max(0.01, std::atof(text));
  return 1.0;
}

class ModelRun : public StoreHarness {
 public:
  ModelRun(const ModelShape& shape, unsigned seed) : shape_(shape), random_(seed) {}

  void Run() {
    DefineTable(shape_.keyLength, shape_.recordLength);
    int operations = std::max(200, static_cast<int>(shape_.operations * Scale()));
    // Grow, churn, shrink, and grow again, so that splits, merges, shares, emptied nodes and
    // an emptied table all occur.
    const Mix laterPhases[] = {{40, 35, 10}, {10, 75, 8}, {60, 20, 10}};
    int checkEvery = std::max(50, operations / 60);
    // The growth phase lasts until the refusal of an eleventh level has been met, when the
    // shape expects it.
    int growth = operations / 4;
    for (int i = 0; i < growth || (shape_.expectTooDeep && tooDeep == 0 && i < 4 * operations);
         ++i) {
      Step(shape_.growth);
      if (i % checkEvery == 0) CheckFile();
      if (::testing::Test::HasFatalFailure()) return;
    }
    for (int i = growth; i < operations && !::testing::Test::HasFatalFailure(); ++i) {
      Step(laterPhases[std::min(2, i * 4 / operations - 1)]);
      if (i == operations / 2) ReopenAndCompare();
      if (i % checkEvery == 0) CheckFile();
    }
    CheckFile();
    CompareScan();
    PurgeEverything();
  }

  int maxHeight = 0;
  int tooDeep = 0;

 private:
  std::string NewKey() {
    std::string key(static_cast<size_t>(shape_.keyLength), '\0');
    if (Percent() < shape_.descending) {
      uint32_t n = --descendingCounter_;
      for (size_t b = 0; b < 4 && b < key.size(); ++b) {
        key[b] = static_cast<char>(n >> (24 - 8 * b));
      }
      for (size_t b = 4; b < key.size(); ++b) key[b] = static_cast<char>(random_());
      return key;
    }
    if (shape_.keySpace == 0) {
      for (char& c : key) c = static_cast<char>(random_());
      // The descending keys stay below all others, so that they go in at the very left.
      if (shape_.descending > 0) key[0] = static_cast<char>(key[0] | 0x80);
      return key;
    }
    // Keys from a small space, spread over the whole byte range (0x00 and 0xFF included) so
    // that the unsigned byte order counts.
    uint32_t n = static_cast<uint32_t>(random_() % static_cast<uint32_t>(shape_.keySpace));
    uint32_t spread = n * 2654435761u;
    for (size_t b = 0; b < key.size(); ++b) {
      key[b] = static_cast<char>(b < 4 ? spread >> (24 - 8 * b) : (n * 37 + b * 11) & 0xFF);
    }
    return key;
  }
  std::string NewRecord() {
    std::string record(static_cast<size_t>(shape_.recordLength), '\0');
    for (char& c : record) c = static_cast<char>(random_());
    return record;
  }
  int Percent() { return static_cast<int>(random_() % 100); }
  // A stored key most of the time, when there is one.
  std::string SomeKey(int storedPercent) {
    if (!keys_.empty() && Percent() < storedPercent) return keys_[random_() % keys_.size()];
    return NewKey();
  }

  void Step(const Mix& mix) {
    int pick = Percent();
    if (pick < mix.write) {
      WriteStep(SomeKey(shape_.keySpace == 0 ? 15 : 40));
    } else if (pick < mix.write + mix.purge) {
      PurgeStep(SomeKey(85));
    } else if (pick < mix.write + mix.purge + mix.read) {
      ReadStep(SomeKey(70));
    } else {
      ReadNextStep(SomeKey(50));
    }
  }

  void WriteStep(const std::string& key) {
    std::string record = NewRecord();
    std::vector<int> written;
    StoreInternals::TraceWrites(*store, &written);
    StoreStatus status = Write(key, record);
    StoreInternals::TraceWrites(*store, nullptr);
    if (status == StoreStatus::kTooDeep || status == StoreStatus::kStoreFull) {
      ASSERT_TRUE(shape_.expectTooDeep) << "write refused with " << status;
      ASSERT_EQ(model_.count(key), 0u) << "a replacement is never refused";
      ASSERT_TRUE(written.empty()) << "a refused write changed " << written.size() << " blocks";
      if (status == StoreStatus::kTooDeep) ++tooDeep;
      return;
    }
    ASSERT_EQ(status, StoreStatus::kOk);
    if (model_.count(key) == 0) AddKey(key);
    model_[key] = record;
    maxHeight = std::max(maxHeight, StoreInternals::Slot(*store, 1).height);
  }

  void PurgeStep(const std::string& key) {
    bool present = model_.count(key) != 0;
    ASSERT_EQ(store->PurgeRecord(1, key), present ? StoreStatus::kOk : StoreStatus::kNotFound);
    if (present) {
      model_.erase(key);
      RemoveKey(key);
    }
  }

  void ReadStep(const std::string& key) {
    std::string before = RecordArea(shape_.recordLength);
    auto found = model_.find(key);
    ASSERT_EQ(store->ReadRecord(1, key),
              found != model_.end() ? StoreStatus::kOk : StoreStatus::kNotFound);
    std::string expected = found != model_.end() ? found->second : before;
    ASSERT_EQ(RecordArea(shape_.recordLength), expected);
  }

  void ReadNextStep(const std::string& from) {
    std::string before = RecordArea(shape_.recordLength);
    std::string key = from;
    auto next = model_.upper_bound(from);
    ASSERT_EQ(store->ReadNextRecord(1, key),
              next != model_.end() ? StoreStatus::kOk : StoreStatus::kNotFound);
    ASSERT_EQ(key, next != model_.end() ? next->first : from);
    ASSERT_EQ(RecordArea(shape_.recordLength), next != model_.end() ? next->second : before);
  }

  void CheckFile() {
    StoreCheckReport report = CheckTable(*store, 1);
    ASSERT_TRUE(report.Sound()) << report.Text();
    ASSERT_EQ(report.entries, static_cast<int64_t>(model_.size()));
    ASSERT_EQ(report.nodes + report.freeBlocks + 1, store->BlockCount())
        << "every block but the directory is in the tree or on the free-block list";
  }

  void CompareScan() {
    std::vector<std::string> expected;
    for (const auto& entry : model_) expected.push_back(entry.first);
    ASSERT_EQ(ScanKeys(std::string(static_cast<size_t>(shape_.keyLength), '\0')), expected);
  }

  void ReopenAndCompare() {
    Reopen();
    CompareScan();
  }

  void PurgeEverything() {
    std::vector<std::string> order = keys_;
    std::shuffle(order.begin(), order.end(), random_);
    for (const std::string& key : order) {
      PurgeStep(key);
      if (::testing::Test::HasFatalFailure()) return;
    }
    CheckFile();
    EXPECT_EQ(StoreInternals::Slot(*store, 1).height, 0) << "an emptied table has a leaf root";
    EXPECT_TRUE(ScanKeys(std::string(static_cast<size_t>(shape_.keyLength), '\0')).empty());
  }

  void AddKey(const std::string& key) {
    where_[key] = keys_.size();
    keys_.push_back(key);
  }
  void RemoveKey(const std::string& key) {
    size_t at = where_[key];
    where_[keys_.back()] = at;
    keys_[at] = keys_.back();
    keys_.pop_back();
    where_.erase(key);
  }

  ModelShape shape_;
  std::mt19937 random_;
  uint32_t descendingCounter_ = 0x80000000u;
  std::map<std::string, std::string> model_;
  std::vector<std::string> keys_;
  std::unordered_map<std::string, size_t> where_;
};

class StoreModelTest : public ::testing::TestWithParam<ModelShape> {};

TEST_P(StoreModelTest, AgreesWithAnOrderedMap) {
  const ModelShape& shape = GetParam();
  int tooDeep = 0;
  for (unsigned seed : {11u, 12u, 13u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ModelRun run(shape, seed);
    run.Run();
    if (::testing::Test::HasFatalFailure()) return;
    tooDeep += run.tooDeep;
    if (!shape.expectTooDeep) {
      EXPECT_GE(run.maxHeight, 2) << "the tree grew three levels deep";
    }
  }
  if (shape.expectTooDeep) {
    EXPECT_GT(tooDeep, 0) << "no write met the eleventh-level refusal";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, StoreModelTest,
                         ::testing::Values(
                             // The application's table: two entries per leaf, 85 per index node.
                             ModelShape{"AppFewKeys", 10, 393, 600, 0, 12000, {70, 10, 10}, false},
                             ModelShape{"AppManyKeys", 10, 393, 0, 0, 12000, {70, 10, 10}, false},
                             // Short records: 31 entries per leaf, so leaves merge and share too.
                             ModelShape{
                                 "ShortRecords", 16, 16, 6000, 0, 20000, {70, 10, 10}, false},
                             // Long keys: 5 entries per index node and 2 per leaf; the tree grows
                             // to the highest level the descent path holds.
                             ModelShape{"LongKeys", 200, 300, 0, 99, 16000, {90, 0, 5}, true}),
                         testing::CaseName());

}  // namespace
}  // namespace phonedb::testing
