// What every sweep checks of a directory it has opened again: the store's tree is sound and
// the phone-number index holds exactly the stored entries' numbers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry_session.h"
#include "entry/index_check.h"
#include "store/store_checker.h"

namespace phonedb::testing {

inline void ExpectStoreAndIndexSound(EntrySession& session) {
  StoreCheckReport report = CheckTable(session.store, session.config.tableNumber);
  EXPECT_TRUE(report.Sound()) << report.Text();
  std::vector<std::string> problems;
  EXPECT_EQ(CheckIndex(session.store, session.index, session.config.tableNumber, problems),
            StoreStatus::kOk);
  EXPECT_EQ(problems, std::vector<std::string>{}) << "the index is out of step";
}

}  // namespace phonedb::testing
