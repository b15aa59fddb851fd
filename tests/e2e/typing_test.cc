// Typing into the form in a real terminal with input the program has no use for: characters
// outside the code page's printable range, and bytes that make no character at all. They are
// dropped one by one; the keys typed after them in the same burst all arrive.
#include <gtest/gtest.h>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/named_case.h"

namespace phonedb::e2e {
namespace {

class ForeignInputTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ForeignInputTest, TakesNoKeysWithIt) {
  SessionOptions options;
  options.environment["LC_ALL"] = GetParam();
  TmuxSession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));

  // In one burst, as a paste or a fast typist gives them: a Latin-1 byte, a UTF-8 lead byte
  // with an ASCII letter after it, a whole UTF-8 character and a wide one.
  session.SendBytes(
      "a\xE9"
      "bc"
      "h\xC3"
      "ij"
      "x\xC3\xA9"
      "y\xE6\x97\xA5"
      "z");
  ASSERT_TRUE(session.WaitForTextAt(3, 8, "abchijxyz ")) << session.Capture().Dump();
  CursorState cursor = session.Cursor();
  EXPECT_EQ(cursor.row, 3);
  EXPECT_EQ(cursor.column, 17);
}

INSTANTIATE_TEST_SUITE_P(Locales, ForeignInputTest, ::testing::Values("C.UTF-8", "C"),
                         testing::CaseName());

}  // namespace
}  // namespace phonedb::e2e
