#include "tool/command_runner.h"

#include <gtest/gtest.h>

namespace phonedb {
namespace {

TEST(CommandRunnerTest, KeepsOutputErrorsAndExitStatus) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string input;
    CommandResult expected;
  };
  const Case cases[] = {
      {"output", {"sh", "-c", "printf 'a\\nb'"}, "", {0, "a\nb", ""}},
      {"errors and status", {"sh", "-c", "echo oops >&2; exit 3"}, "", {3, "", "oops\n"}},
      {"input", {"sh", "-c", "tr a-z A-Z"}, "m\xC3\xBCller\n", {0, "M\xC3\xBCLLER\n", ""}},
      {"signal", {"sh", "-c", "kill -TERM $$"}, "", {128 + 15, "", ""}},
      {"missing program", {"phonedb-no-such-program"}, "", {-1, "", ""}},
  };
  for (const Case& c : cases) {
    CommandResult result = RunCommand(c.argv, c.input);
    EXPECT_EQ(result.exitStatus, c.expected.exitStatus) << c.name;
    EXPECT_EQ(result.out, c.expected.out) << c.name;
    EXPECT_EQ(result.err, c.expected.err) << c.name;
  }
}

TEST(CommandRunnerTest, RunsInTheGivenDirectoryWithTheGivenEnvironment) {
  CommandResult result =
      RunCommand({"sh", "-c", "pwd; echo $PHONEDB_PROBE"}, "", "/tmp", {"PHONEDB_PROBE=seen"});
  EXPECT_EQ(result.out, "/tmp\nseen\n");
  EXPECT_EQ(FindProgram("sh").empty(), false);
  EXPECT_EQ(FindProgram("phonedb-no-such-program"), "");
}

}  // namespace
}  // namespace phonedb
