// The entry operations on a real store: which key they search under, and what they change in
// the entry. They draw nothing: the form stays as it was.
#include "entry/entry_operations.h"

#include <gtest/gtest.h>

#include "editor/entry_commands.h"
#include "entry/entry_image.h"
#include "support/program_fixture.h"

namespace phonedb {
namespace {

using testing::ProgramFixture;

class EntryOperationsTest : public ::testing::Test {
 protected:
  EntryOperationsTest() {
    f.OpenStore();
    for (const char* key : {"ALPHA", "BRAVO"}) {
      entry() = BlankEntry(session().fields);
      f.SetField(0, key);
      f.SetField(1, std::string("Name of ") + key);
      WriteCommand(f.program.screen);
    }
    entry() = BlankEntry(session().fields);
    f.screen.Clear();
  }
  EntrySession& session() { return f.program.entries; }
  EntryFields& entry() { return f.program.screen.entry; }
  std::string KeyOnScreen() const { return f.screen.Text(3, 8, 10); }

  ProgramFixture f;
};

// The listing fetches under field 0 as it stands; the editor's read upper-cases it.
TEST_F(EntryOperationsTest, FetchUsesTheKeyAsItStandsAndReadUpperCasesIt) {
  f.SetField(0, "alpha");
  EXPECT_GT(FetchEntry(session(), entry(), ReadMode::kByKey, entry()[kKeyField]),
            StoreStatus::kOk);  // stored as ALPHA
  EXPECT_EQ(f.Field(0), "alpha");

  entry()[kKeyField] = NullKey();
  EXPECT_GT(FetchEntry(session(), entry(), ReadMode::kByKey, entry()[kKeyField]), StoreStatus::kOk);
  EXPECT_EQ(FetchEntry(session(), entry(), ReadMode::kNextKey, entry()[kKeyField]),
            StoreStatus::kOk);
  EXPECT_EQ(f.Field(0), "ALPHA");
  EXPECT_EQ(f.Field(19), "ALPHA");
  EXPECT_EQ(f.Field(1), "Name of ALPHA");

  f.SetField(0, "bravo");
  EXPECT_EQ(ReadEntry(session(), entry(), ReadMode::kByKey), EntryStatus::kDone);
  EXPECT_EQ(f.Field(0), "BRAVO");
  f.SetField(0, "charlie");
  EXPECT_EQ(ReadEntry(session(), entry(), ReadMode::kByKey), EntryStatus::kNotDone);
  EXPECT_EQ(f.Field(0), "CHARLIE");
  EXPECT_EQ(f.Field(1), "Name of BRAVO");
  EXPECT_EQ(KeyOnScreen(), std::string(10, ' '));
}

TEST_F(EntryOperationsTest, LookUpFindsTheUpperCaseKeyAndChangesNothing) {
  f.SetField(0, "bravo");
  f.SetField(1, "typed");
  EXPECT_EQ(LookUpEntry(session(), entry()), EntryStatus::kDone);
  EXPECT_EQ(f.Field(0), "bravo");
  EXPECT_EQ(f.Field(1), "typed");
  EXPECT_EQ(f.Field(19), "");

  EXPECT_EQ(PurgeEntry(session(), entry()), EntryStatus::kDone);
  EXPECT_EQ(f.Field(19), "bravo");
  EXPECT_EQ(f.Field(1), "typed");
  EXPECT_EQ(LookUpEntry(session(), entry()), EntryStatus::kNotDone);
  EXPECT_EQ(KeyOnScreen(), std::string(10, ' '));
}

// The editor's commands show the key as the operation left it, and put the cursor back.
TEST_F(EntryOperationsTest, CommandsShowTheKeyTheOperationsLeft) {
  f.SetField(0, "bravo");
  ReadCommand(f.program.screen);
  EXPECT_EQ(KeyOnScreen(), "BRAVO     ");
  f.screen.Clear();
  f.SetField(0, "bravo");
  PurgeCommand(f.program.screen);
  EXPECT_EQ(KeyOnScreen(), "bravo     ");
  EXPECT_EQ(f.screen.CursorRow(), f.program.screen.editor.cursorRow);
  EXPECT_EQ(f.screen.CursorColumn(), f.program.screen.editor.cursorColumn);
}

}  // namespace
}  // namespace phonedb
