// The record operations that pass the record's bytes in and out: they agree with the record
// area operations, and a record of the wrong length changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "store/record_store.h"
#include "store_test_support.h"

namespace phonedb::testing {
namespace {

TEST_F(StoreTest, RecordBytesWrittenFromAStringReadBackIntoOne) {
  DefineTable();
  for (int n = 1; n <= 200; ++n) {
    ASSERT_EQ(store->WriteRecordFrom(1, AppKey(n), RecordFor(AppKey(n), 1)), StoreStatus::kOk);
  }
  ASSERT_EQ(store->WriteRecordFrom(1, AppKey(7), RecordFor(AppKey(7), 2)), StoreStatus::kOk);
  std::string record;
  ASSERT_EQ(store->ReadRecordInto(1, AppKey(7), record), StoreStatus::kOk);
  EXPECT_EQ(record, RecordFor(AppKey(7), 2));
  EXPECT_EQ(RecordArea(), record) << "the record area holds the same bytes";

  std::string key = AppKey(150);
  ASSERT_EQ(store->ReadNextRecordInto(1, key, record), StoreStatus::kOk);
  EXPECT_EQ(key, AppKey(151));
  EXPECT_EQ(record, RecordFor(AppKey(151), 1));
  ExpectSound();
}

TEST_F(StoreTest, RecordBytesAreLeftAloneWhenNothingIsFound) {
  DefineTable();
  ASSERT_EQ(store->WriteRecordFrom(1, AppKey(1), RecordFor(AppKey(1), 1)), StoreStatus::kOk);
  std::string record = "untouched";
  EXPECT_EQ(store->ReadRecordInto(1, AppKey(2), record), StoreStatus::kNotFound);
  std::string key = AppKey(1);
  EXPECT_EQ(store->ReadNextRecordInto(1, key, record), StoreStatus::kNotFound);
  EXPECT_EQ(store->ReadRecordInto(2, AppKey(1), record), StoreStatus::kDamaged) << "no table 2";
  EXPECT_EQ(record, "untouched");
  EXPECT_EQ(key, AppKey(1));
}

TEST_F(StoreTest, ARecordOfAnotherLengthIsRefusedWithNothingWritten) {
  DefineTable();
  ASSERT_EQ(store->WriteRecordFrom(1, AppKey(1), RecordFor(AppKey(1), 1)), StoreStatus::kOk);
  const std::string before = FileBytes();
  for (int length : {0, appRecordLength - 1, appRecordLength + 1}) {
    EXPECT_EQ(store->WriteRecordFrom(1, AppKey(2), std::string(static_cast<size_t>(length), 'x')),
              StoreStatus::kDamaged)
        << length;
  }
  EXPECT_EQ(FileBytes(), before);
  std::string record;
  EXPECT_EQ(store->ReadRecordInto(1, AppKey(2), record), StoreStatus::kNotFound);
}

}  // namespace
}  // namespace phonedb::testing
