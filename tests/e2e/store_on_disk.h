// Looking at the store the real program left behind: opened again as the program opens it,
// walked by the store checker, and read by key.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/console_store_diagnostics.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"
#include "store/store_checker.h"

namespace phonedb::e2e {

// The store in `directory` opens, its table 1 is sound, holds `keys.size()` entries and an
// entry under each of `keys` (10 characters, as stored).
inline void ExpectStoreSound(const std::string& directory, const std::vector<std::string>& keys) {
  ScreenBuffer screen;
  ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(directory, storeDiagnostics);
  ASSERT_EQ(store.OpenStore(), StoreStatus::kOk) << store.OpenProblem();
  StoreCheckReport report = CheckTable(store, 1);
  EXPECT_TRUE(report.Sound()) << report.Text();
  EXPECT_EQ(report.entries, static_cast<int64_t>(keys.size()));
  for (const std::string& key : keys) EXPECT_EQ(store.ReadRecord(1, key), StoreStatus::kOk) << key;
  store.CloseFile();
}

}  // namespace phonedb::e2e
