#include "tool/jobs/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>

namespace phonedb {
namespace {

TEST(ProgressBarTest, RedrawsOnlyWhenThePercentageChanges) {
  std::ostringstream out;
  ProgressBar bar(out, true, 8);
  bar.Update(0);
  bar.Update(1);
  bar.Update(1);
  bar.Update(8);
  bar.Finish();
  EXPECT_EQ(out.str(),
            "\rphonedb-tool: [                    ]  0% 0/8"
            "\rphonedb-tool: [##                  ] 12% 1/8"
            "\rphonedb-tool: [####################]100% 8/8\n");
}

TEST(ProgressBarTest, WritesNothingWhenNotShownOrEmpty) {
  for (auto [shown, total] : {std::pair{false, 10L}, std::pair{true, 0L}}) {
    std::ostringstream out;
    ProgressBar bar(out, shown, total);
    bar.Update(5);
    bar.Finish();
    EXPECT_EQ(out.str(), "");
  }
}

TEST(ProgressBarTest, KeepsCountsWithinTheTotal) {
  std::ostringstream out;
  ProgressBar bar(out, true, 4);
  bar.Update(9);
  EXPECT_EQ(out.str(), "\rphonedb-tool: [####################]100% 4/4");
}

}  // namespace
}  // namespace phonedb
