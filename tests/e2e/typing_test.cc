// Typing into the form in a real terminal. Every character an entry can hold (code page 437:
// accented letters, ß, æ, £ and the like) is inserted as typed, takes one place of the field
// and is stored as the code page's byte, as the import stores it. Input the program has no
// use for, characters the code page lacks and bytes that make no character at all, is dropped
// one by one, without the bell; the keys typed after it in the same burst all arrive.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "e2e/tool_run.h"
#include "support/named_case.h"

namespace phonedb::e2e {
namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One character typed between "a" and "b" into LAST NAME (value column 14).
struct TypedCharacter : testing::NamedCase {
  const char* typed;  // UTF-8, as the terminal sends it
  const char* shown;  // what the field then starts with
  int cursorColumn;   // one place on per character the field took
};

class TypedCharacterTest : public ::testing::TestWithParam<TypedCharacter> {};

TEST_P(TypedCharacterTest, IsInsertedWhenTheCodePageHoldsIt) {
  const TypedCharacter& c = GetParam();
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
  session.Press({"Down"});
  session.Type(std::string("a") + c.typed + "b");
  const std::string shown = std::string(c.shown) + " ";
  ASSERT_TRUE(session.WaitForTextAt(6, 14, shown)) << session.Capture().Dump();
  ASSERT_TRUE(session.Settle());
  EXPECT_EQ(session.Capture().Text(6, 14, 4), shown);
  EXPECT_EQ(session.Cursor().column, c.cursorColumn);
  EXPECT_EQ(session.Output().find('\a'), std::string::npos) << "the bell rang";
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TypedCharacterTest,
    ::testing::Values(TypedCharacter{"AccentedLetter", "\u00E9", "a\u00E9b", 17},
                      TypedCharacter{"CapitalWithTilde", "\u00D1", "a\u00D1b", 17},
                      TypedCharacter{"SharpS", "\u00DF", "a\u00DFb", 17},
                      TypedCharacter{"Ligature", "\u00E6", "a\u00E6b", 17},
                      TypedCharacter{"PoundSign", "\u00A3", "a\u00A3b", 17},
                      TypedCharacter{"EuroSignIsNotOnThePage", "\u20AC", "ab ", 16},
                      TypedCharacter{"PolishLIsNotOnThePage", "\u0142", "ab ", 16}),
    testing::CaseName());

TEST(TypingEndToEndTest, LettersOfThePageAreStoredAsItsBytesAndExportedAsTyped) {
  TmuxSession session;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
  session.Type("mueller");
  TypeInto(session, 1, "M\u00FCller");
  TypeInto(session, 2, "\u00D1and\u00FA");
  TypeInto(session, 9, "Montr\u00E9al");
  session.Press({"F2"});
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Written")) << session.Capture().Dump();
  session.Press({"F3"});
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Fields cleared")) << session.Capture().Dump();
  ASSERT_TRUE(session.WaitForTextAt(6, 14, "      ")) << session.Capture().Dump();
  session.Press({"F1"});
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Read successfully")) << session.Capture().Dump();
  Screen screen = session.Capture();
  EXPECT_EQ(screen.Text(3, 8, 10), "MUELLER   ") << screen.Dump();
  EXPECT_EQ(screen.Text(6, 14, 7), "M\u00FCller ");
  EXPECT_EQ(screen.Text(6, 53, 6), "\u00D1and\u00FA ");
  EXPECT_EQ(screen.Text(10, 9, 9), "Montr\u00E9al ");
  session.Press({"F10"});
  ASSERT_TRUE(session.WaitForTextAt(16, 29, kMenuPrompt)) << session.Capture().Dump();
  session.Type("3");
  ASSERT_EQ(session.WaitForExit(), 0);

  // One byte per character, the code page's: ü 0x81, Ñ 0xA5, ú 0xA3, é 0x82.
  const std::string database = FileBytes(session.File("database"));
  for (const char* stored : {"M\x81ller",
                             "\xA5"
                             "and\xA3",
                             "Montr\x82"
                             "al"}) {
    EXPECT_NE(database.find(stored), std::string::npos) << stored;
  }
  ToolRun exported = RunTool(session, {"export", "--format", "csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  for (const char* typed : {"M\u00FCller", "\u00D1and\u00FA", "Montr\u00E9al"}) {
    EXPECT_NE(exported.out.find(typed), std::string::npos) << typed << "\n" << exported.out;
  }
}

class ForeignInputTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ForeignInputTest, TakesNoKeysWithIt) {
  SessionOptions options;
  options.environment["LC_ALL"] = GetParam();
  TmuxSession session(options);
  ASSERT_NO_FATAL_FAILURE(StartAtForm(session));

  // In one burst, as a paste or a fast typist gives them: a Latin-1 byte, a UTF-8 lead byte
  // with an ASCII letter after it, a whole UTF-8 character the code page lacks (ł) and a wide
  // one.
  session.SendBytes(
      "a\xE9"
      "bc"
      "h\xC3"
      "ij"
      "x\xC5\x82"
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
