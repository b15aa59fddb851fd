// F8 in a real terminal: words typed into KEY find the entries that hold them, in key order,
// F8 again the next one and after the last the first again.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "e2e/tool_run.h"
#include "support/named_case.h"

namespace phonedb::e2e {
namespace {

// Imported before the program starts; in key order JONES, MUELLER, SMITH, SMITH2.
constexpr char kEntries[] =
    "KEY,LAST NAME,FIRST NAME,CITY,PHONE LINE 1\r\n"
    "SMITH,Smith,John,Toronto,416-555-1234\r\n"
    "SMITH2,Smith,Anna,Montr\u00E9al,514-555-0000\r\n"
    "MUELLER,M\u00FCller,Hans,Toronto,\r\n"
    "JONES,Jones,Mary,Ottawa,613-555-0000\r\n";

constexpr char kNone[] = "";  // no entry found

struct WordsCase : testing::NamedCase {
  std::string words;  // typed into KEY (UTF-8)
  // THIS RECORD'S KEY after each F8 in turn; kNone: "No entry found".
  std::vector<std::string> shown;
};

class EntriesOnForm : public ::testing::Test {
 protected:
  // The program started on the imported entries, at the form.
  void StartOnEntries() {
    ASSERT_NO_FATAL_FAILURE(StartAtMenu(importer_));
    importer_.Type("3");
    ASSERT_EQ(importer_.WaitForExit(), 0);
    std::ofstream(importer_.File("entries.csv")) << kEntries;
    ToolRun imported = RunTool(importer_, {"import", importer_.File("entries.csv")});
    ASSERT_EQ(imported.status, 0) << imported.err;
    SessionOptions options;
    options.workDir = importer_.WorkDir();
    session_ = std::make_unique<TmuxSession>(options);
    ASSERT_NO_FATAL_FAILURE(StartAtForm(*session_));
  }

  TmuxSession importer_;
  std::unique_ptr<TmuxSession> session_;
};

class FindByWordsTest : public EntriesOnForm, public ::testing::WithParamInterface<WordsCase> {};

// The screen cells of `text` (UTF-8): one per character.
size_t Cells(const std::string& text) {
  size_t cells = 0;
  for (char c : text) cells += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return cells;
}

// `text` filled with blanks to `width` screen cells.
std::string Padded(const std::string& text, size_t width) {
  return Cells(text) >= width ? text : text + std::string(width - Cells(text), ' ');
}

TEST_P(FindByWordsTest, ShowsEachEntryHoldingTheWordsInKeyOrder) {
  ASSERT_NO_FATAL_FAILURE(StartOnEntries());
  TmuxSession& session = *session_;
  const WordsCase& c = GetParam();
  session.Type(c.words);
  std::string previous = "          ";
  for (size_t press = 0; press < c.shown.size(); ++press) {
    SCOPED_TRACE("F8 number " + std::to_string(press + 1));
    session.Press({"F8"});
    const std::string& key = c.shown[press];
    if (key == kNone) {
      ASSERT_TRUE(session.WaitForTextAt(3, 55, "No entry found")) << session.Capture().Dump();
      ASSERT_TRUE(session.Settle());
      // The form stays as it was.
      EXPECT_EQ(session.Capture().Text(16, 22, 10), previous);
    } else {
      ASSERT_TRUE(session.WaitForTextAt(16, 22, Padded(key, 10))) << session.Capture().Dump();
      ASSERT_TRUE(session.WaitForTextAt(3, 55, "Read successful")) << session.Capture().Dump();
      previous = Padded(key, 10);
    }
    Screen screen = session.Capture();
    EXPECT_EQ(screen.Text(3, 8, 10), Padded(c.words, 10)) << "KEY keeps the words";
    // The cursor stays where the typing left it, just after the words.
    CursorState cursor = session.Cursor();
    EXPECT_EQ(cursor.row, 3);
    EXPECT_EQ(cursor.column, 8 + static_cast<int>(Cells(c.words)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Words, FindByWordsTest,
    ::testing::Values(WordsCase{"LastName", "jones", {"JONES"}},
                      WordsCase{"TwoWords", "smith anna", {"SMITH2"}},
                      WordsCase{"City", "ottawa", {"JONES"}},
                      WordsCase{"FoldedAccents", "montreal", {"SMITH2"}},
                      WordsCase{"AccentTyped", "M\u00DCLLER", {"MUELLER"}},
                      WordsCase{"DigitsOfANumber", "555-1234", {"SMITH"}},
                      WordsCase{"NoneFound", "nobody", {kNone, kNone}},
                      WordsCase{"CycleAndItsWrap", "toronto", {"MUELLER", "SMITH", "MUELLER"}},
                      WordsCase{"AfterNoneFoundTheFirst", "smith", {"SMITH", "SMITH2", "SMITH"}}),
    testing::CaseName());

TEST_F(EntriesOnForm, TheEntryFoundIsShownAndOtherWordsStartAfresh) {
  ASSERT_NO_FATAL_FAILURE(StartOnEntries());
  TmuxSession& session = *session_;

  session.Type("toronto");
  session.Press({"F8"});
  ASSERT_TRUE(session.WaitForTextAt(16, 22, "MUELLER   ")) << session.Capture().Dump();
  Screen screen = session.Capture();
  EXPECT_EQ(screen.Text(6, 14, 7), "M\u00FCller ") << screen.Dump();
  EXPECT_EQ(screen.Text(6, 53, 5), "Hans ");
  EXPECT_EQ(screen.Text(10, 9, 8), "Toronto ");

  // Other words: the first of theirs; the first words again: afresh from their first.
  RetypeKey(session, "smith");
  session.Press({"F8"});
  ASSERT_TRUE(session.WaitForTextAt(16, 22, "SMITH     ")) << session.Capture().Dump();
  EXPECT_EQ(session.Capture().Text(6, 53, 5), "John ");
  RetypeKey(session, "toronto");
  session.Press({"F8"});
  ASSERT_TRUE(session.WaitForTextAt(16, 22, "MUELLER   ")) << session.Capture().Dump();
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Read successful")) << session.Capture().Dump();
}

}  // namespace
}  // namespace phonedb::e2e
