#include "tool/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "tool/command_runner.h"

namespace phonedb {
namespace {

struct Parsed {
  ParsedCommandLine result;
  std::string out;
  std::string err;
};

Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "phonedb-tool");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  Parsed parsed;
  parsed.result = ParseToolCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

TEST(ToolCommandLineTest, ReadsEveryJobWithItsArguments) {
  struct Case {
    std::vector<std::string> args;
    ToolJob job;
    std::string directory;
  };
  const Case cases[] = {
      {{"check"}, ToolJob::kCheck, "."},
      {{"check", "--directory", "/data"}, ToolJob::kCheck, "/data"},
      {{"rebuild-index", "--directory=/d"}, ToolJob::kRebuildIndex, "/d"},
      {{"find", "smith", "416"}, ToolJob::kFind, "."},
      {{"show", "SMITH"}, ToolJob::kShow, "."},
      {{"export", "--format", "vcard"}, ToolJob::kExport, "."},
      {{"import", "-"}, ToolJob::kImport, "."},
      {{"backup", "/save", "--directory", "here"}, ToolJob::kBackup, "here"},
      {{"remove", "smith", "--directory", "d"}, ToolJob::kRemove, "d"},
      {{"sync", "/v", "--directory", "d"}, ToolJob::kSync, "d"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.args);
    ASSERT_TRUE(parsed.result.request) << c.args[0] << ": " << parsed.err;
    EXPECT_EQ(parsed.result.request->job, c.job) << c.args[0];
    EXPECT_EQ(parsed.result.request->directory, c.directory) << c.args[0];
    EXPECT_EQ(parsed.err, "") << c.args[0];
  }
}

TEST(ToolCommandLineTest, KeepsOptionsAndArguments) {
  ToolRequest find = *Parse({"find", "--long", "anne", "SMITH"}).result.request;
  EXPECT_EQ(find.words, (std::vector<std::string>{"anne", "SMITH"}));
  EXPECT_TRUE(find.longListing);
  ToolRequest exporter =
      *Parse({"export", "--format", "csv", "--output", "all.csv"}).result.request;
  EXPECT_EQ(exporter.format, ExportFormat::kCsv);
  EXPECT_EQ(exporter.output, "all.csv");
  ToolRequest importer = *Parse({"import", "cards.vcf", "--replace", "--strict"}).result.request;
  EXPECT_EQ(importer.input, "cards.vcf");
  EXPECT_TRUE(importer.replace);
  EXPECT_TRUE(importer.strict);
  ToolRequest plain = *Parse({"import", "cards.vcf"}).result.request;
  EXPECT_FALSE(plain.replace);
  EXPECT_FALSE(plain.strict);
  // --transliterate, once needed, is what the import does without --strict.
  ToolRequest older = *Parse({"import", "cards.vcf", "--transliterate"}).result.request;
  EXPECT_FALSE(older.strict);
  EXPECT_EQ(Parse({"show", "smith"}).result.request->key, "smith");
  EXPECT_EQ(Parse({"backup", "/save"}).result.request->destination, "/save");
  EXPECT_EQ(Parse({"remove", "smith", "JONES"}).result.request->keys,
            (std::vector<std::string>{"smith", "JONES"}));
}

TEST(ToolCommandLineTest, HelpAndVersionEndWithZero) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  const Case cases[] = {
      {{"--help"}, "rebuild-index"},        {{"--version"}, "phonedb-tool " PHONEDB_VERSION},
      {{"check", "--help"}, "--directory"}, {{"find", "--help"}, "--long"},
      {{"export", "--help"}, "--format"},   {{"import", "--help"}, "--strict"},
      {{"backup", "--help"}, "DEST_DIR"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.args);
    EXPECT_FALSE(parsed.result.request) << c.args[0];
    EXPECT_EQ(parsed.result.exitStatus, kToolSuccess) << c.args[0];
    EXPECT_NE(parsed.out.find(c.shown), std::string::npos) << c.args[0] << ": " << parsed.out;
    EXPECT_EQ(parsed.err, "");
  }
}

TEST(ToolCommandLineTest, UsageErrorsEndWithTwoAndSayWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{}, "subcommand is required"},
      {{"repair"}, "repair"},
      {{"check", "--fast"}, "--fast"},
      {{"check", "extra"}, "extra"},
      {{"find"}, "TEXT"},
      {{"show"}, "KEY"},
      {{"show", "A", "B"}, "B"},
      {{"export"}, "--format"},
      {{"export", "--format", "pdf"}, "pdf"},
      {{"import"}, "FILE"},
      {{"backup"}, "DEST_DIR"},
      {{"remove"}, "KEY"},
      {{"sync"}, "VDIR"},
      {{"check", "--directory"}, "--directory"},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(c.args);
    std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_FALSE(parsed.result.request) << name;
    EXPECT_EQ(parsed.result.exitStatus, kToolUsage) << name;
    EXPECT_EQ(parsed.err.rfind(kToolMessagePrefix, 0), 0u) << name << ": " << parsed.err;
    EXPECT_NE(parsed.err.find(c.said), std::string::npos) << name << ": " << parsed.err;
    EXPECT_EQ(parsed.out, "") << name;
  }
}

TEST(ToolProgramTest, ExitStatusesOfTheRealProgram) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--version"}, 0},
      {{"check", "--help"}, 0},
      {{"nonsense"}, 2},
      {{"export", "--format", "pdf"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {PHONEDB_TOOL_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CommandResult result = RunCommand(argv);
    EXPECT_EQ(result.exitStatus, c.status) << c.args[0] << ": " << result.err;
    if (c.status != 0) {
      EXPECT_EQ(result.err.rfind("phonedb-tool: ", 0), 0u) << result.err;
    }
  }
  EXPECT_EQ(RunCommand({PHONEDB_TOOL_BINARY, "--version"}).out,
            "phonedb-tool " PHONEDB_VERSION "\n");
}

}  // namespace
}  // namespace phonedb

namespace phonedb {
namespace {

// The manual page names every subcommand and every option the command line takes, as the
// help of each subcommand lists them.
TEST(ToolManualPageTest, NamesEveryJobAndOption) {
  std::ifstream in(PHONEDB_TOOL_MAN_PAGE);
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(page.empty()) << PHONEDB_TOOL_MAN_PAGE;
  // The page writes a dash in an option as "\-".
  for (size_t at; (at = page.find("\\-")) != std::string::npos;) page.replace(at, 2, "-");
  for (const char* job :
       {"check", "rebuild-index", "find", "show", "export", "import", "backup", "remove"}) {
    SCOPED_TRACE(job);
    EXPECT_TRUE(page.find(std::string("\n.B ") + job) != std::string::npos ||
                page.find(std::string("\n.BI ") + job) != std::string::npos);
    Parsed help = Parse({job, "--help"});
    std::istringstream lines(help.out);
    for (std::string word; lines >> word;) {
      if (word.rfind("--", 0) != 0 || word == "--help") continue;
      word = word.substr(0, word.find_first_of(",=["));
      EXPECT_NE(page.find(word), std::string::npos) << word;
    }
  }
}

}  // namespace
}  // namespace phonedb
