// phonedb-tool beside the real phonedb: refused while phonedb has the directory, and checking
// and reading what phonedb wrote once it has ended.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "e2e/tool_run.h"

namespace phonedb::e2e {
namespace {

TEST(ToolBesidePhonedbEndToEndTest, RefusedWhilePhonedbRunsAndReadsWhatItWrote) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
  RetypeKey(session, "smith");
  TypeInto(session, 1, "Smith");
  TypeInto(session, 2, "John");
  TypeInto(session, 15, "(416) 555-1234");
  session.Press({"F2"});
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Written")) << session.Capture().Dump();

  std::ofstream(session.File("in.csv")) << "KEY,LAST NAME\r\nJONES,Jones\r\n";
  for (const std::vector<std::string>& job : {std::vector<std::string>{"find", "smith"},
                                              {"export", "--format", "csv"},
                                              {"import", session.File("in.csv")},
                                              {"backup", session.File("copy")}}) {
    SCOPED_TRACE(job[0]);
    ToolRun run = RunTool(session, job);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "phonedb-tool: database is in use by another program\n");
  }

  session.Press({"F10"});
  ASSERT_TRUE(session.WaitForTextAt(16, 29, kMenuPrompt)) << session.Capture().Dump();
  session.Type("3");
  ASSERT_EQ(session.WaitForExit(), 0);

  ToolRun checked = RunTool(session, {"check"});
  EXPECT_EQ(checked.status, 0) << checked.out;
  EXPECT_NE(checked.out.find("entries 1, "), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find(", index lines 1, problems 0\n"), std::string::npos) << checked.out;
  ToolRun found = RunTool(session, {"find", "555-1234"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out, "SMITH       John Smith                      416-555-1234\n");
  ToolRun imported = RunTool(session, {"import", session.File("in.csv")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "written 1, updated 0, skipped 0, refused 0\n");
  checked = RunTool(session, {"check"});
  EXPECT_EQ(checked.status, 0) << checked.out;
}

}  // namespace
}  // namespace phonedb::e2e
