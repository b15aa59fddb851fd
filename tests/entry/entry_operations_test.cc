// The entry operations on a real store: which key they search under, and what they change on
// the form and in the entry.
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
      program().entry = BlankEntry(program().fields);
      f.SetField(0, key);
      f.SetField(1, std::string("Name of ") + key);
      WriteCommand(program());
    }
    program().entry = BlankEntry(program().fields);
    f.screen.Clear();
  }
  Program& program() { return f.program; }
  std::string KeyOnScreen() const { return f.screen.Text(3, 8, 10); }

  ProgramFixture f;
};

// The listing fetches under field 0 as it stands; the editor's read upper-cases and shows it.
TEST_F(EntryOperationsTest, FetchUsesTheKeyAsItStandsAndReadUpperCasesAndShowsIt) {
  f.SetField(0, "alpha");
  EXPECT_GT(FetchEntry(program(), kReadByKey, program().entry[kKeyField]),
            StoreStatus::kOk);  // stored as ALPHA
  EXPECT_EQ(f.Field(0), "alpha");

  program().entry[kKeyField] = NullKey();
  EXPECT_GT(FetchEntry(program(), kReadByKey, program().entry[kKeyField]), StoreStatus::kOk);
  EXPECT_EQ(FetchEntry(program(), kReadNextKey, program().entry[kKeyField]), StoreStatus::kOk);
  EXPECT_EQ(f.Field(0), "ALPHA");
  EXPECT_EQ(f.Field(19), "ALPHA");
  EXPECT_EQ(f.Field(1), "Name of ALPHA");
  EXPECT_EQ(KeyOnScreen(), std::string(10, ' '));

  f.SetField(0, "bravo");
  EXPECT_EQ(ReadEntry(program(), kReadByKey), StoreStatus::kOk);
  EXPECT_EQ(f.Field(0), "BRAVO");
  EXPECT_EQ(KeyOnScreen(), "BRAVO     ");
}

TEST_F(EntryOperationsTest, LookUpFindsTheUpperCaseKeyAndChangesNothing) {
  f.SetField(0, "bravo");
  f.SetField(1, "typed");
  EXPECT_EQ(LookUpEntry(program()), StoreStatus::kOk);
  EXPECT_EQ(f.Field(0), "bravo");
  EXPECT_EQ(f.Field(1), "typed");
  EXPECT_EQ(f.Field(19), "");
  EXPECT_EQ(KeyOnScreen(), "bravo     ");
  EXPECT_EQ(f.screen.CursorRow(), program().editor.cursorRow);
  EXPECT_EQ(f.screen.CursorColumn(), program().editor.cursorColumn);

  EXPECT_EQ(PurgeEntry(program()), StoreStatus::kOk);
  EXPECT_EQ(f.Field(19), "bravo");
  EXPECT_EQ(f.Field(1), "typed");
  EXPECT_GT(LookUpEntry(program()), StoreStatus::kOk);
}

}  // namespace
}  // namespace phonedb
