#include "editor/field_editing.h"

#include <gtest/gtest.h>

#include "editor/editor_fixture.h"
#include "entry/text_rules.h"

namespace phonedb::testing {
namespace {

TEST(ValueEditTest, InsertRemoveAndFit) {
  enum Op { kInsert, kRemoveBefore, kRemoveAt };
  struct Case {
    Op op;
    std::string value;
    int position;
    std::string expected;
  };
  const Case cases[] = {
      {kInsert, "abc  ", 1, "Xabc "},
      {kInsert, "abc  ", 4, "abcX "},
      {kInsert, "abcde", 1, "Xabcd"},  // a full value drops its last character
      {kInsert, "abcde", 5, "abcdX"},
      {kInsert, "abcde", 6, "abcde"},  // just past the end: pushed out at once
      {kRemoveBefore, "abcde", 1, "abcde"},
      {kRemoveBefore, "abcde", 2, "bcde "},
      {kRemoveBefore, "abcde", 6, "abcd "},
      {kRemoveAt, "abcde", 1, "bcde "},
      {kRemoveAt, "abcde", 5, "abcd "},
      {kRemoveAt, "abcde", 6, "abcde"},  // nothing under the cursor
      {kInsert, "ab", 3, "abX  "},       // a short value is first filled up to its width
      {kRemoveAt, "abcdefg", 1, "bcde "},
  };
  for (const Case& c : cases) {
    std::string result = c.op == kInsert         ? InsertCharacter(c.value, 5, c.position, 'X')
                         : c.op == kRemoveBefore ? RemoveCharacterBefore(c.value, 5, c.position)
                                                 : RemoveCharacterAt(c.value, 5, c.position);
    EXPECT_EQ(result, c.expected) << c.op << " \"" << c.value << "\" at " << c.position;
  }
}

TEST(ValueEditTest, FitToWidthFillsOrCuts) {
  EXPECT_EQ(FitToWidth("SMITH", 10), "SMITH     ");
  EXPECT_EQ(FitToWidth("ABCDEFGHIJKL", 10), "ABCDEFGHIJ");
  EXPECT_EQ(FitToWidth("", 3), "   ");
}

TEST(PlaceEditorCursorTest, FollowsTheWrappingOfTheValue) {
  struct Case {
    int field;
    int position;
    int row;
    int column;
  };
  const Case cases[] = {
      {0, 1, 3, 8},    {0, 11, 3, 18},    {8, 6, 9, 79},   {29, 1, 21, 9}, {29, 71, 21, 79},
      {29, 72, 22, 9}, {29, 142, 22, 79}, {33, 5, 23, 79}, {1, 27, 6, 40},
  };
  EditorFixture form;
  for (const Case& c : cases) {
    EnterField(form.program.screen, c.field);
    form.program.screen.editor.position = c.position;
    PlaceEditorCursor(form.program.screen);
    EXPECT_EQ(form.program.screen.editor.cursorRow, c.row) << c.field << "/" << c.position;
    EXPECT_EQ(form.program.screen.editor.cursorColumn, c.column) << c.field << "/" << c.position;
    EXPECT_EQ(form.screen.CursorRow(), c.row);
    EXPECT_EQ(form.screen.CursorColumn(), c.column);
  }
}

}  // namespace
}  // namespace phonedb::testing
