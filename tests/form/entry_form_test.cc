#include "form/entry_form.h"

#include <gtest/gtest.h>

#include "support/program_fixture.h"

namespace phonedb::testing {
namespace {

class EntryFormTest : public ::testing::Test {
 protected:
  void SetUp() override { form.screen.SetColour(form.program.entries.config.normalColour); }

  // Fills the whole screen with '#' so that every cell a write touches shows.
  void MarkScreen() {
    for (int row = 1; row <= kScreenRows; ++row) {
      form.screen.Locate(row, 1);
      form.screen.Write(std::string(row == kScreenRows ? 79 : 80, '#'));
    }
  }

  ProgramFixture form;
  ScreenBuffer& screen = form.screen;
  Program& program = form.program;
};

TEST_F(EntryFormTest, FrameHasCornersEdgesAndSeparatorBranches) {
  DrawEntryForm(program.screen);
  const std::string edge(78, '\xC4');
  EXPECT_EQ(screen.Text(1), "\xDA" + edge + "\xBF");
  EXPECT_EQ(screen.Text(5), "\xC3" + edge + "\xB4");
  EXPECT_EQ(screen.Text(25), "\xC0" + edge + "\xD9");
  for (int row : {2, 3, 4, 6, 12, 22, 23, 24}) {
    EXPECT_EQ(screen.Text(row, 1, 1), "\xB3") << "row " << row;
    EXPECT_EQ(screen.Text(row, 80, 1), "\xB3") << "row " << row;
  }
  EXPECT_EQ(screen.Cell(1, 1).colour, 3);
  EXPECT_EQ(screen.Cell(25, 80).colour, 3);
}

TEST_F(EntryFormTest, CaptionsWithColonsAndCentredHelpLine) {
  DrawEntryForm(program.screen);
  for (int field = 0; field <= program.entries.config.lastField; ++field) {
    const FieldDef& def = program.entries.fields[field];
    std::string caption = def.caption + ":";
    EXPECT_EQ(screen.Text(def.captionRow, def.captionColumn, static_cast<int>(caption.size())),
              caption);
    EXPECT_EQ(screen.Cell(def.captionRow, def.captionColumn).colour, 3);
  }
  EXPECT_EQ(screen.Text(3, 3, 5), "KEY: ");
  EXPECT_EQ(screen.Text(23, 3, 31), "DATE OF RECORD ENTRY  WEEKDAY: ");
  // The shipped help line is 78 characters: columns 2 to 79, inside the frame.
  EXPECT_EQ(screen.Text(24, 2, 78), program.entries.config.helpLine);
  EXPECT_EQ(screen.Text(24, 1, 1), "\xB3");
  EXPECT_EQ(screen.Text(24, 80, 1), "\xB3");
}

TEST_F(EntryFormTest, HelpLineColumnFollowsItsLength) {
  struct Case {
    int length;
    int column;
  };
  for (Case c : {Case{78, 2}, Case{77, 2}, Case{76, 3}, Case{10, 36}, Case{80, 1}}) {
    program.entries.config.helpLine = std::string(static_cast<size_t>(c.length), 'h');
    DrawEntryForm(program.screen);
    EXPECT_EQ(screen.Text(24, c.column, c.length), program.entries.config.helpLine) << c.length;
    if (c.column > 1) {
      EXPECT_EQ(screen.Text(24, c.column - 1, 1), c.column == 2 ? "\xB3" : " ");
    }
  }
}

TEST_F(EntryFormTest, OverlongHelpLineIsCutAtTheRowEnd) {
  program.entries.config.helpLine = std::string(85, 'h');
  DrawEntryForm(program.screen);
  EXPECT_EQ(screen.Text(24), std::string(80, 'h'));
  EXPECT_EQ(screen.Text(25, 1, 1), "\xC0");
}

TEST_F(EntryFormTest, NewRecordInHighlightLeavesThatColour) {
  DrawEntryForm(program.screen);
  EXPECT_EQ(screen.Text(3, 55, 10), "New record");
  EXPECT_EQ(screen.Cell(3, 55).colour, 10);
  EXPECT_EQ(screen.Colour(), 10);
}

TEST(EntryFormPresetTest, NoNewRecordWithPresetKeyOption) {
  ProgramFixture form(PresetKeyItems("SMITH"));
  form.screen.SetColour(3);
  DrawEntryForm(form.program.screen);
  EXPECT_EQ(form.screen.Text(3, 55), std::string(25, ' ') + "\xB3");
  EXPECT_EQ(form.screen.Colour(), 3);
}

TEST_F(EntryFormTest, ShowFieldWrapsByLineLength) {
  // One field with value column 10: line length 70.
  struct Case {
    int width;
    std::vector<int> pieces;  // characters shown on each row
  };
  for (const Case& c : {Case{69, {69}}, Case{70, {70}}, Case{71, {70, 1}}, Case{139, {70, 69}},
                        Case{140, {70, 70}}}) {
    program.entries.fields.rows[0] = FieldDef{"AAAAAA", c.width, 3, 2, 3, 10};
    std::string value;
    for (int i = 0; i < c.width; ++i) value.push_back(static_cast<char>('a' + i % 26));
    program.screen.entry[0] = value;
    MarkScreen();
    ShowField(program.screen, 0);
    size_t shown = 0;
    for (size_t k = 0; k < c.pieces.size(); ++k) {
      int row = 3 + static_cast<int>(k);
      int count = c.pieces[k];
      EXPECT_EQ(screen.Text(row, 10, count), value.substr(shown, count)) << c.width;
      EXPECT_EQ(screen.Text(row, 10 + count), std::string(71 - count, '#')) << c.width;
      EXPECT_EQ(screen.Text(row, 1, 9), std::string(9, '#')) << c.width;
      shown += static_cast<size_t>(count);
    }
    EXPECT_EQ(screen.Text(3 + static_cast<int>(c.pieces.size())), std::string(80, '#'));
    EXPECT_EQ(screen.CursorRow(), 2 + static_cast<int>(c.pieces.size()));
    EXPECT_EQ(screen.CursorColumn(), 10 + c.pieces.back());
  }
}

TEST_F(EntryFormTest, MiscTakesTwoLinesTheSecondOneShorter) {
  std::string misc;
  for (int i = 0; i < 141; ++i) misc.push_back(static_cast<char>('A' + i % 26));
  program.screen.entry[29] = misc;
  MarkScreen();
  ShowField(program.screen, 29);
  EXPECT_EQ(screen.Text(21, 9, 71), misc.substr(0, 71));
  EXPECT_EQ(screen.Text(22, 9, 70), misc.substr(71));
  EXPECT_EQ(screen.Text(21, 80), "#");
  EXPECT_EQ(screen.Text(22, 79), "##");
}

TEST_F(EntryFormTest, ShowAllFieldsWritesEveryValueAndPutsTheCursorBack) {
  for (int field = 0; field <= program.entries.config.lastField; ++field) {
    program.screen.entry[field].assign(program.screen.entry[field].size(),
                                       static_cast<char>('A' + field % 26));
  }
  program.screen.editor.cursorRow = 9;
  program.screen.editor.cursorColumn = 79;
  DrawEntryForm(program.screen);
  ShowAllFields(program.screen);
  Moment moment = form.Record();
  for (int field = 0; field <= program.entries.config.lastField; ++field) {
    EXPECT_EQ(form.ValueOnScreen(moment, field), program.screen.entry[field]) << field;
    const FieldDef& def = program.entries.fields[field];
    EXPECT_EQ(screen.Cell(def.valueRow, def.valueColumn).colour, 10) << field;
  }
  EXPECT_EQ(screen.CursorRow(), 9);
  EXPECT_EQ(screen.CursorColumn(), 79);
}

TEST_F(EntryFormTest, ClearStatusLineBlanksColumns55To79) {
  DrawEntryForm(program.screen);
  ShowStatus(program.screen, "Fields put in Address.txt");
  ClearStatusLine(program.screen);
  EXPECT_EQ(screen.Text(3, 54), " " + std::string(25, ' ') + "\xB3");
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 55);
}

TEST_F(EntryFormTest, ShowStatusWritesOverWithoutBlanking) {
  DrawEntryForm(program.screen);
  ShowStatus(program.screen, "Read successfully");
  ShowStatus(program.screen, "Written");
  EXPECT_EQ(screen.Text(3, 55, 17), "Writtenccessfully");
  EXPECT_EQ(screen.CursorColumn(), 62);
}

TEST_F(EntryFormTest, LongestStatusEndsAtColumn79AndLongerIsCut) {
  DrawEntryForm(program.screen);
  ShowStatus(program.screen, "Fields put in Address.txt");
  EXPECT_EQ(screen.Text(3, 55), "Fields put in Address.txt\xB3");
  ShowStatus(program.screen, "POST OFFICE'S CITY len <> 10");
  EXPECT_EQ(screen.Text(3, 55), "POST OFFICE'S CITY len <>\xB3");
  EXPECT_EQ(screen.Text(4), "\xB3" + std::string(78, ' ') + "\xB3");
}

TEST_F(EntryFormTest, ClearEntryFieldsKeepsTheKeyAndTheScreen) {
  for (std::string& value : program.screen.entry.values) value.assign(value.size(), 'x');
  DrawEntryForm(program.screen);
  ShowAllFields(program.screen);
  Moment before = form.Record();
  ClearEntryFields(program.screen);
  EXPECT_EQ(program.screen.entry[0], std::string(10, 'x'));
  for (int field = 1; field <= program.entries.config.lastField; ++field) {
    EXPECT_EQ(program.screen.entry[field], std::string(program.entries.fields[field].width, ' '))
        << field;
  }
  EXPECT_EQ(form.Record().rows, before.rows);
}

}  // namespace
}  // namespace phonedb::testing
