#include "editor/entry_editor.h"

#include <gtest/gtest.h>

#include "editor/address_export_command.h"
#include "editor/editor_fixture.h"
#include "editor/entry_commands.h"
#include "editor/key_table.h"
#include "editor/read_by_number_command.h"
#include "editor/read_by_words_command.h"
#include "form/entry_form.h"
#include "shell/application.h"
#include "support/named_case.h"

namespace phonedb::testing {
namespace {

const std::string kBlankStatus(25, ' ');

std::string Padded(const std::string& text, size_t width) {
  std::string value = text;
  value.resize(width, ' ');
  return value;
}

// Where the editor stands after a key sequence, and optionally the value of one field.
struct KeyCase : testing::NamedCase {
  Keys keys;
  int field;
  int position;
  int row;
  int column;
  int valueField;
  std::string value;
};

KeyCase Stands(const char* name, Keys keys, int field, int position, int row, int column,
               int valueField = -1, std::string value = "") {
  return {name, std::move(keys), field, position, row, column, valueField, std::move(value)};
}

class EditingKeysTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EditingKeysTest, MovesAndEditsAsExpected) {
  const KeyCase& c = GetParam();
  EditorFixture form;
  std::vector<Moment> moments = form.Run(c.keys);
  const Moment& after = moments.back();  // what F10 found
  EXPECT_EQ(after.editor.currentField, c.field);
  EXPECT_EQ(after.editor.position, c.position);
  EXPECT_EQ(after.editor.cursorRow, c.row);
  EXPECT_EQ(after.editor.cursorColumn, c.column);
  EXPECT_EQ(after.cursorRow, c.row);
  EXPECT_EQ(after.cursorColumn, c.column);
  if (c.valueField >= 0) {
    EXPECT_EQ(after.entry[c.valueField], c.value);
    EXPECT_EQ(form.ValueOnScreen(after, c.valueField), c.value);
  }
}

const std::string k70(70, 'm');

INSTANTIATE_TEST_SUITE_P(
    ShippedTable, EditingKeysTest,
    ::testing::Values(
        Stands("OpensOnTheKey", {}, 0, 1, 3, 8), Stands("UpOnTheKeyStays", {kUp}, 0, 1, 3, 8),
        Stands("UpGoesBackToPositionOne", Seq({Times(3, kRight), {kUp}}), 0, 1, 3, 8),
        Stands("DownOnYearStays", Seq({Times(33, kDown), {kRight, kDown}}), 33, 1, 23, 75),
        Stands("DownThenUp", {kDown, kDown, kUp}, 1, 1, 6, 14),
        Stands("RightStopsJustPastTheValue", Times(12, kRight), 0, 11, 3, 18),
        Stands("LeftStopsAtOne", {kRight, kLeft, kLeft}, 0, 1, 3, 8),
        Stands("LeftFromPastTheEnd", Seq({Times(11, kRight), {kLeft}}), 0, 10, 3, 17),
        Stands("TypingMovesOn", Typed("smith"), 0, 6, 3, 13, 0, "smith     "),
        // Code page 437 bytes: u with diaeresis, e acute, sharp s, the pound sign, a box corner
        // and the no-break space; each takes one place.
        Stands("TypingCodePageCharacters", Typed("M\x81\x82\xE1\x9C\xC8\xFF"), 0, 8, 3, 15, 0,
               "M\x81\x82\xE1\x9C\xC8\xFF   "),
        Stands("TypingIntoAFullFieldDropsItsLast",
               Seq({Typed("ABCDEFGHIJ"), Times(10, kLeft), {"Z"}}), 0, 2, 3, 9, 0, "ZABCDEFGHI"),
        Stands("TypingPastTheEndChangesNothing", Seq({Typed("ABCDEFGHIJ"), {"K"}}), 0, 11, 3, 18, 0,
               "ABCDEFGHIJ"),
        Stands("BackspaceAtOneChangesNothing", Seq({Typed("AB"), {kLeft, kLeft, kBackspace}}), 0, 1,
               3, 8, 0, "AB        "),
        Stands("BackspaceRemovesLeftOfTheCursor", Seq({Typed("ABC"), {kLeft, kBackspace}}), 0, 2, 3,
               9, 0, "AC        "),
        Stands("BackspacePastTheEndRemovesTheLast", Seq({Typed("ABCDEFGHIJ"), {kBackspace}}), 0, 10,
               3, 17, 0, "ABCDEFGHI "),
        Stands("DeleteRemovesUnderTheCursor", Seq({Typed("ABC"), {kLeft, kLeft, kDelete}}), 0, 2, 3,
               9, 0, "AC        "),
        Stands("DeletePastTheEndChangesNothing", Seq({Typed("ABCDEFGHIJ"), {kDelete}}), 0, 11, 3,
               18, 0, "ABCDEFGHIJ"),
        Stands("EnterGoesToTheNextField", Seq({Typed("ab"), {kEnter}}), 1, 1, 6, 14, 0,
               "ab        "),
        Stands("EnterOnYearGoesToLastName", Seq({Times(33, kDown), {kEnter}}), 1, 1, 6, 14),
        Stands("MiscPosition72IsOnTheSecondLine", Seq({Times(29, kDown), Typed(k70 + "x")}), 29, 72,
               22, 9, 29, Padded(k70 + "x", 141)),
        Stands("MiscPosition142", Seq({Times(29, kDown), Times(141, kRight)}), 29, 142, 22, 79),
        Stands("MiscFullValueKeepsWidth",
               Seq({Times(29, kDown), Typed(std::string(141, 'q')), Times(2, kLeft), {"Z"}}), 29,
               141, 22, 78, 29, std::string(139, 'q') + "Zq"),
        Stands("AptPosition6", Seq({Times(8, kDown), Typed("12345")}), 8, 6, 9, 79, 8, "12345"),
        Stands("AptTypingPastTheEnd", Seq({Times(8, kDown), Typed("123456")}), 8, 6, 9, 79, 8,
               "12345")),
    testing::CaseName());

TEST(EntryEditorTest, CharacterAtMiscPosition71IsWrittenInColumn79) {
  EditorFixture form;
  std::vector<Moment> moments = form.Run(Seq({Times(29, kDown), Typed(k70 + "x")}));
  const Moment& beforeX = moments[moments.size() - 2];
  EXPECT_EQ(beforeX.cursorRow, 21);
  EXPECT_EQ(beforeX.cursorColumn, 79);
  EXPECT_EQ(moments.back().rows[20].substr(78), "x\xB3");
  EXPECT_EQ(moments.back().rows[21].substr(8, 2), "  ");
}

TEST(EntryEditorTest, OpeningShowsTheEntryAndNewRecord) {
  EditorFixture form;
  form.program.screen.entry[1] = Padded("DOE", 26);
  std::vector<Moment> moments = form.Run({});
  const Moment& opening = moments.front();
  EXPECT_EQ(opening.rows[2].substr(2, 5), "KEY: ");
  EXPECT_EQ(opening.Status(), Padded("New record", 25));
  EXPECT_EQ(opening.rows[5].substr(13, 4), "DOE ");
  EXPECT_EQ(opening.cursorRow, 3);
  EXPECT_EQ(opening.cursorColumn, 8);
  EXPECT_EQ(opening.editor.lineLength, 72);
}

TEST(EntryEditorTest, FirstKeyOfAnyKindBlanksNewRecord) {
  for (const std::string& key :
       Keys{"a", "\x82", kUp, kHome, kEscape, FunctionKey(9), kBackspace, kDelete, kEnter}) {
    EditorFixture form;
    std::vector<Moment> moments = form.Run({key});
    ASSERT_EQ(moments.size(), 2u);
    EXPECT_EQ(moments[0].Status(), Padded("New record", 25));
    EXPECT_EQ(moments[1].Status(), kBlankStatus) << static_cast<int>(key.back());
  }
}

// A message put on the status line after `key`: the key that follows blanks it only when
// `key` was a live F1..F8 or F10. `flippedKey` turns that function key's live flag round;
// F9 made live still does nothing.
TEST(EntryEditorTest, OnlyALiveFunctionKeyLetsTheNextKeyBlankTheStatusLine) {
  struct Case {
    std::string key;
    int flippedKey;
    bool blanked;
  };
  const Case cases[] = {
      {FunctionKey(8), 0, true},  {FunctionKey(8), 8, false}, {FunctionKey(9), 0, false},
      {FunctionKey(9), 9, false}, {FunctionKey(5), 5, false}, {FunctionKey(2), 2, false},
      {kHome, 0, false},          {kEscape, 0, false},        {"a", 0, false},
      {kRight, 0, false},         {FunctionKey(1), 0, true},  {FunctionKey(3), 0, true},
      {FunctionKey(7), 0, true},  {FunctionKey(6), 0, true},
  };
  for (const Case& c : cases) {
    EditorFixture form;
    if (c.flippedKey != 0) {
      bool& live = form.program.entries.config.softKeyLive[c.flippedKey];
      live = !live;
    }
    form.beforeKey = [&](size_t index) {
      if (index == 2) ShowStatus(form.program.screen, "Message");
    };
    std::vector<Moment> moments = form.Run({"a", c.key, "b"});
    ASSERT_EQ(moments.size(), 4u);
    std::string status = moments[3].Status();
    EXPECT_EQ(status == kBlankStatus, c.blanked)
        << static_cast<int>(c.key.back()) << ": \"" << status << "\"";
    if (!c.blanked) {
      EXPECT_EQ(status.substr(0, 7), "Message");
    }
    EXPECT_EQ(moments[3].cursorRow, moments[3].editor.cursorRow);
    EXPECT_EQ(moments[3].cursorColumn, moments[3].editor.cursorColumn);
  }
}

TEST(EntryEditorTest, KeysWithoutMeaningDoNothingButBlankACommandMessage) {
  for (const std::string& key :
       Keys{kHome, kEscape, "\t", "\x7F", "\x01", "\x1F", ExtendedKey(scan::kEnd),
            ExtendedKey(scan::kPageUp), ExtendedKey(scan::kPageDown), ExtendedKey(scan::kInsert),
            FunctionKey(9), ExtendedKey(71 + 60)}) {
    EditorFixture form;
    std::vector<Moment> moments =
        form.Run(Seq({Typed("ab"), {kDown}, Typed("cd"), {FunctionKey(3), kLeft, key}}));
    const Moment& afterF3 = moments[moments.size() - 3];
    const Moment& afterLeft = moments[moments.size() - 2];
    const Moment& afterKey = moments.back();
    EXPECT_EQ(afterF3.Status(), Padded("Fields cleared", 25));
    EXPECT_EQ(afterLeft.Status(), kBlankStatus);
    // The key after a move changes nothing at all.
    EXPECT_EQ(afterKey.rows, afterLeft.rows) << static_cast<int>(key.back());
    EXPECT_EQ(afterKey.entry.values, afterLeft.entry.values);
    EXPECT_EQ(afterKey.editor.position, afterLeft.editor.position);
    EXPECT_EQ(afterKey.editor.currentField, afterLeft.editor.currentField);
    EXPECT_EQ(afterKey.cursorColumn, afterLeft.cursorColumn);

    // Right after the command the same key blanks its message and does nothing else.
    EditorFixture second;
    moments = second.Run({"x", FunctionKey(3), key});
    EXPECT_EQ(moments[2].Status(), Padded("Fields cleared", 25));
    EXPECT_EQ(moments[3].Status(), kBlankStatus) << static_cast<int>(key.back());
    EXPECT_EQ(moments[3].editor.position, 2);
    EXPECT_EQ(moments[3].entry[0], Padded("x", 10));
    EXPECT_EQ(moments[3].cursorColumn, 9);
  }
}

TEST(EntryEditorTest, CursorStandsOnTheEditorCursorWheneverAKeyIsAwaited) {
  EditorFixture form;
  Keys keys = Seq({Typed("key"),
                   {FunctionKey(1), kDown, FunctionKey(2)},
                   Typed("name"),
                   {FunctionKey(3), FunctionKey(4), kEnter, FunctionKey(5), FunctionKey(6)},
                   Times(27, kDown),
                   Typed(std::string(75, 'z')),
                   {FunctionKey(7), FunctionKey(8), kHome, kBackspace, kDelete, FunctionKey(9)}});
  std::vector<Moment> moments = form.Run(keys);
  ASSERT_EQ(moments.size(), keys.size() + 1);
  for (size_t i = 0; i < moments.size(); ++i) {
    EXPECT_EQ(moments[i].cursorRow, moments[i].editor.cursorRow) << "key " << i;
    EXPECT_EQ(moments[i].cursorColumn, moments[i].editor.cursorColumn) << "key " << i;
  }
  EXPECT_EQ(moments.back().editor.currentField, 29);
  EXPECT_EQ(moments.back().editor.cursorRow, 22);
}

TEST(EntryEditorTest, ClearFieldsKeepsTheKeyAndReportsIt) {
  EditorFixture form;
  std::vector<Moment> moments = form.Run(Seq(
      {Typed("k1"), {kDown}, Typed("Jones"), Times(28, kDown), Typed("note"), {FunctionKey(3)}}));
  const Moment& after = moments.back();
  EXPECT_EQ(after.entry[0], Padded("k1", 10));
  EXPECT_EQ(form.ValueOnScreen(after, 0), Padded("k1", 10));
  for (int field = 1; field <= 33; ++field) {
    std::string blank(form.program.entries.fields[field].width, ' ');
    EXPECT_EQ(after.entry[field], blank) << field;
    EXPECT_EQ(form.ValueOnScreen(after, field), blank) << field;
  }
  EXPECT_EQ(after.Status(), Padded("Fields cleared", 25));
  EXPECT_EQ(after.editor.currentField, 29);
  EXPECT_EQ(after.editor.position, 5);
  EXPECT_EQ(after.cursorRow, 21);
  EXPECT_EQ(after.cursorColumn, 13);
}

TEST(EntryEditorTest, DeadClearFieldsKeyDoesNothing) {
  EditorFixture form;
  form.program.entries.config.softKeyLive[3] = false;
  std::vector<Moment> moments = form.Run({"a", kDown, "b", FunctionKey(3)});
  EXPECT_EQ(moments.back().entry[1], Padded("b", 26));
  EXPECT_EQ(moments.back().rows, moments[moments.size() - 2].rows);
}

TEST(EntryEditorTest, FunctionKeysRunTheirCommands) {
  const EditorCommand expected[] = {
      nullptr,         ReadCommand,         WriteCommand,         ClearFieldsCommand, PurgeCommand,
      ReadNextCommand, ReadByNumberCommand, AddressExportCommand, ReadByWordsCommand};
  for (int n = 0; n <= 8; ++n) EXPECT_EQ(FunctionKeyCommand(n), expected[n]) << n;
  for (int n : {9, 10, 11, -1}) EXPECT_EQ(FunctionKeyCommand(n), nullptr) << n;
}

TEST(EntryEditorTest, ValuesAndMessagesInHighlightAfterNewRecord) {
  EditorFixture form;
  std::vector<Moment> moments = form.Run({"a", FunctionKey(3), kDown, "b"});
  const ScreenBuffer& screen = form.screen;
  for (int field = 0; field <= 33; ++field) {
    const FieldDef& def = form.program.entries.fields[field];
    EXPECT_EQ(screen.Cell(def.valueRow, def.valueColumn).colour, 10) << field;
    EXPECT_EQ(screen.Cell(def.captionRow, def.captionColumn).colour, 3) << field;
  }
  EXPECT_EQ(screen.Cell(3, 55).colour, 10);  // "Fields cleared", then blanked
  EXPECT_EQ(screen.Cell(1, 1).colour, 3);
  EXPECT_EQ(screen.Cell(24, 2).colour, 3);
  EXPECT_EQ(screen.Colour(), 3);  // set back on leaving
}

TEST(EntryEditorTest, PresetKeyOptionKeepsEverythingInNormalColour) {
  EditorFixture form(PresetKeyItems("SMITH"));
  std::vector<Moment> moments = form.Run({"a", kDown, "b", FunctionKey(3)});
  EXPECT_EQ(moments.back().Status(), Padded("Fields cleared", 25));
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      ASSERT_EQ(form.screen.Cell(row, column).colour, 3) << row << "," << column;
    }
  }
}

TEST(EntryEditorTest, PresetKeyIsFittedToTheKeyWidthAndLoadedOnce) {
  struct Case {
    std::string presetKey;
    std::string value;
  };
  for (const Case& c : {Case{"SMITH", "SMITH     "}, Case{"ABCDEFGHIJKL", "ABCDEFGHIJ"},
                        Case{"ABCDEFGHIJ", "ABCDEFGHIJ"}}) {
    EditorFixture form(PresetKeyItems(c.presetKey));
    form.program.screen.entry[1] = Padded("DOE", 26);
    std::vector<Moment> moments = form.Run({kUp, "x"});
    const Moment& opening = moments.front();
    EXPECT_EQ(opening.entry[0], c.value);
    EXPECT_EQ(form.ValueOnScreen(opening, 0), c.value);
    // The preset key is read at once; no entry is stored under it.
    EXPECT_EQ(opening.Status(), Padded("Read not successful", 25));
    EXPECT_FALSE(opening.editor.firstPass);
    // The option makes field 1 the first field the cursor can reach.
    EXPECT_EQ(opening.editor.currentField, 1);
    EXPECT_EQ(opening.cursorRow, 6);
    EXPECT_EQ(opening.cursorColumn, 14);
    EXPECT_EQ(moments[1].editor.currentField, 1);
    EXPECT_EQ(moments[2].entry[0], c.value);
    EXPECT_EQ(moments[2].entry[1], Padded("xDOE", 26));
  }
}

TEST(EntryEditorTest, PresetKeyIsLoadedAgainAtTheNextOpening) {
  EditorFixture form(PresetKeyItems("SMITH"));
  form.Run({});
  EXPECT_EQ(form.program.screen.entry[0], std::string(10, ' '));
  std::vector<Moment> moments = form.Run({});
  EXPECT_EQ(moments.front().entry[0], "SMITH     ");
}

TEST(EntryEditorTest, F10BlanksEveryValueAndLeaves) {
  EditorFixture form;
  form.keyboard.Add(Seq({Typed("key"), {kDown}, Typed("Jones"), {FunctionKey(10), "z"}}));
  form.screen.SetColour(3);
  RunEntryEditor(form.program.screen);
  EXPECT_EQ(form.keyboard.Pending(), Keys{"z"});
  for (int field = 0; field <= 33; ++field) {
    EXPECT_EQ(form.program.screen.entry[field],
              std::string(form.program.entries.fields[field].width, ' '));
  }
  EXPECT_EQ(form.screen.Colour(), 3);
  EXPECT_TRUE(form.program.screen.editor.leaving);
}

TEST(EntryEditorTest, NextOpeningShowsAnEmptyFormAtTheKey) {
  EditorFixture form;
  form.Run(Seq({Typed("key"), {kDown}, Typed("Jones"), {kRight}}));
  std::vector<Moment> moments = form.Run({});
  const Moment& opening = moments.front();
  EXPECT_EQ(form.ValueOnScreen(opening, 0), std::string(10, ' '));
  EXPECT_EQ(form.ValueOnScreen(opening, 1), std::string(26, ' '));
  EXPECT_EQ(opening.Status(), Padded("New record", 25));
  EXPECT_EQ(opening.editor.currentField, 0);
  EXPECT_EQ(opening.editor.position, 1);
  EXPECT_EQ(opening.cursorRow, 3);
  EXPECT_EQ(opening.cursorColumn, 8);
}

TEST(EntryEditorTest, MenuChoiceOneOpensTheEditorAndTheMenuComesBack) {
  EditorFixture form;
  form.keyboard.Add({"1", "a", FunctionKey(10), "3"});
  EXPECT_EQ(RunApplication(form.program), 0);
  const std::vector<Moment>& moments = form.moments;
  ASSERT_EQ(moments.size(), 4u);
  EXPECT_EQ(moments[1].rows[2].substr(2, 4), "KEY:");
  EXPECT_EQ(moments[1].Status(), Padded("New record", 25));
  EXPECT_EQ(moments[3].rows[3].substr(32, 16), "DATABASE MANAGER");
  EXPECT_EQ(moments[3].rows[2], std::string(80, ' '));
  EXPECT_EQ(form.keyboard.Exhausted(), 0);
}

TEST(EntryEditorTest, MenuChoiceOneDoesNothingWhenTheEditorIsDisabled) {
  std::vector<std::string> items = ShippedConfigurationItems();
  items[2] = "0";
  EditorFixture form(items);
  form.keyboard.Add({"1", "3"});
  EXPECT_EQ(RunApplication(form.program, items), 0);
  const std::vector<Moment>& moments = form.moments;
  ASSERT_EQ(moments.size(), 2u);
  EXPECT_EQ(moments[1].rows[3].substr(32, 16), "DATABASE MANAGER");
}

}  // namespace
}  // namespace phonedb::testing
