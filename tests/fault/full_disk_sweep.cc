// A full disk never locks the user out of their data. The real phonedb-tool imports into a
// directory of entries under the fault shim, with every file-changing call from the N-th on
// failing with ENOSPC (or stopped there, as a kill would), for every N the import makes.
// After each: the import said so (exit 2 and the message), a change stopped before it wrote
// anything left the journal cold, and, on the same full disk, export and backup (to another
// disk) still give every entry as it was before the import or with all of the import written,
// check runs, and the next writer undoes whatever was left half done and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "support/named_case.h"
#include "tool/command_runner.h"

namespace phonedb::testing {
namespace {

// The shim is loaded ahead of a sanitizer build's runtime, which must be told it may be.
CommandResult Tool(const std::vector<std::string>& args, std::vector<std::string> env = {}) {
  std::vector<std::string> argv = {PHONEDB_TOOL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!env.empty()) env.push_back("ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0");
  return RunCommand(argv, "", "", env);
}

// Every call of the import is cut; a sanitizer build, many times slower, every third.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kCallStride = 3;
#else
constexpr long kCallStride = 1;
#endif

std::string Csv(int first, int count) {
  std::string csv = "KEY,LAST NAME,PHONE LINE 1\r\n";
  for (int i = first; i < first + count; ++i) {
    csv += "K" + std::to_string(1000 + i) + ",Name" + std::to_string(i) + ",416555" +
           std::to_string(1000 + i) + "\r\n";
  }
  return csv;
}

void CopyFiles(const std::string& from, const std::string& to) {
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    std::filesystem::copy_file(entry.path(), to / entry.path().filename());
  }
}

struct ImportFault : NamedCase {
  int exitStatus;       // of the stopped import
  const char* message;  // what it says, or empty
};

class FullDiskSweep : public ::testing::TestWithParam<ImportFault> {};

TEST_P(FullDiskSweep, AnImportCutShortIsReportedAndEveryReaderStillWorks) {
  const ImportFault& fault = GetParam();
  TempDir base;
  TempDir files;
  WriteFile(files.File("old.csv"), Csv(0, 20));
  WriteFile(files.File("new.csv"), Csv(20, 12));
  ASSERT_EQ(Tool({"import", "--directory", base.path(), files.File("old.csv")}).exitStatus, 0);
  const std::string before = Tool({"export", "--directory", base.path(), "--format", "csv"}).out;
  long calls = 0;
  {
    TempDir whole;
    CopyFiles(base.path(), whole.path());
    std::string report = files.File("calls");
    CommandResult run = Tool({"import", "--directory", whole.path(), files.File("new.csv")},
                             {"LD_PRELOAD=" PHONEDB_FAULT_SHIM, "PHONEDB_FAULT_REPORT=" + report});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    calls = std::stol(ReadFile(report));
  }
  ASSERT_GT(calls, 0);
  const std::string after = [&] {
    TempDir whole;
    CopyFiles(base.path(), whole.path());
    Tool({"import", "--directory", whole.path(), files.File("new.csv")});
    return Tool({"export", "--directory", whole.path(), "--format", "csv"}).out;
  }();
  long cold = 0;
  for (long at = 1; at <= calls; at += kCallStride) {
    SCOPED_TRACE(std::string(fault.name) + " at call " + std::to_string(at));
    TempDir dir;
    CopyFiles(base.path(), dir.path());
    CommandResult run =
        Tool({"import", "--directory", dir.path(), files.File("new.csv")},
             {"LD_PRELOAD=" PHONEDB_FAULT_SHIM, "PHONEDB_FAULT_AT=" + std::to_string(at),
              std::string("PHONEDB_FAULT_MODE=") + fault.name});
    EXPECT_EQ(run.exitStatus, fault.exitStatus) << run.err;
    EXPECT_NE(run.err.find(fault.message), std::string::npos) << run.err;
    bool hot = ReadFile(dir.File("database-journal")).substr(0, 8) == "PHDBJNL1";
    cold += !hot;
    if (at == 1) {
      EXPECT_FALSE(hot) << "a change refused before it wrote anything left it hot";
    }
    // The disk is still full for the readers: every call that changes a file fails.
    const std::vector<std::string> full = {"LD_PRELOAD=" PHONEDB_FAULT_SHIM, "PHONEDB_FAULT_AT=1",
                                           "PHONEDB_FAULT_MODE=enospc"};
    CommandResult exported = Tool({"export", "--directory", dir.path(), "--format", "csv"}, full);
    EXPECT_EQ(exported.exitStatus, 0) << exported.err;
    EXPECT_TRUE(exported.out == before || exported.out == after) << exported.out;
    if (hot) {
      EXPECT_NE(exported.err.find("the store is read as it was before it"), std::string::npos)
          << exported.err;
    }
    CommandResult checked = Tool({"check", "--directory", dir.path()}, full);
    EXPECT_NE(checked.out.find("entries "), std::string::npos) << checked.out << checked.err;
    TempDir elsewhere;
    CommandResult backup = Tool({"backup", "--directory", dir.path(), elsewhere.File("copy")});
    EXPECT_EQ(backup.exitStatus, 0) << backup.err;
    EXPECT_EQ(Tool({"check", "--directory", elsewhere.File("copy")}).exitStatus, 0);
    EXPECT_EQ(Tool({"export", "--directory", elsewhere.File("copy"), "--format", "csv"}).out,
              exported.out);
    // Room again: the next writer undoes what was left half done.
    CommandResult rebuilt = Tool({"rebuild-index", "--directory", dir.path()});
    EXPECT_EQ(rebuilt.exitStatus, 0) << rebuilt.err;
    EXPECT_EQ(rebuilt.err.find("was undone") != std::string::npos, hot) << rebuilt.err;
    EXPECT_EQ(Tool({"check", "--directory", dir.path()}).exitStatus, 0);
    EXPECT_EQ(Tool({"export", "--directory", dir.path(), "--format", "csv"}).out, exported.out);
    if (HasFailure()) return;
  }
  std::printf("%s sweep of an import: %ld calls, %ld left the journal cold\n", fault.name, calls,
              cold);
}

INSTANTIATE_TEST_SUITE_P(Faults, FullDiskSweep,
                         ::testing::Values(ImportFault{{"enospc"}, 2, "No space left on device"},
                                           ImportFault{{"stop"}, 128 + 9, ""}),
                         CaseName());

}  // namespace
}  // namespace phonedb::testing
