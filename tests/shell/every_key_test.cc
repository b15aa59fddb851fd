// Every key the keyboard can hand over (the 256 one-character keys and the 256 extended keys,
// the zero character and a scan code) reaches the main menu and the editor of a program with
// entries stored, one key per run: none crashes the program, and none but F2 (which writes
// the entry on the form) and F4 (which purges it) changes the store or the index file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_fixture.h"
#include "shell/application.h"
#include "store/store_checker.h"

namespace phonedb::testing {
namespace {

// The entries stored before every run; each has telephone numbers, so the index is there.
struct Stored {
  const char* key;
  const char* lastName;
  const char* phone;
};
constexpr Stored kStored[] = {{"ALPHA", "Alpha", "4165550101"},
                              {"BETA", "Beta", "4165550202"},
                              {"GAMMA", "Gamma", "9055550303"}};
constexpr int kOnForm = 1;  // BETA is read onto the form before the key

constexpr int kLastNameField = 1;
constexpr int kPhoneField = 15;

std::string Key10(const std::string& key) {
  std::string padded = key;
  padded.resize(10, ' ');
  return padded;
}

void SetValue(Program& program, int field, const std::string& text) {
  std::string value = text;
  value.resize(static_cast<size_t>(program.entries.fields[field].width), ' ');
  program.screen.entry[field] = value;
}

// The files of a store holding kStored, written once through the editor.
struct StoredFiles {
  std::string database;
  std::string index;
};

const StoredFiles& Files() {
  static const StoredFiles files = [] {
    EditorFixture form;
    for (const Stored& stored : kStored) {
      form.program.screen.entry = BlankEntry(form.program.entries.fields);
      SetValue(form.program, 0, stored.key);
      SetValue(form.program, kLastNameField, stored.lastName);
      SetValue(form.program, kPhoneField, stored.phone);
      std::vector<Moment> moments = form.Run({FunctionKey(2)});
      EXPECT_EQ(moments.back().Status().substr(0, 7), "Written") << stored.key;
    }
    return StoredFiles{ReadFile(form.dir.File("database")),
                       ReadFile(form.dir.File("phno2key.txt"))};
  }();
  return files;
}

// A program on a fresh copy of the stored files, the store not yet open.
class CopiedProgram : public EditorFixture {
 public:
  CopiedProgram() {
    program.entries.store.CloseFile();  // the fixture opened a store of its own; replace its files
    WriteFile(dir.File("database"), Files().database);
    WriteFile(dir.File("phno2key.txt"), Files().index);
  }
  std::string Database() const { return ReadFile(dir.File("database")); }
  std::string Index() const { return ReadFile(dir.File("phno2key.txt")); }
};

std::vector<std::string> EveryKey() {
  std::vector<std::string> keys;
  for (int c = 0; c < 256; ++c) keys.emplace_back(1, static_cast<char>(c));
  for (int scan = 0; scan < 256; ++scan) keys.push_back(ExtendedKey(scan));
  return keys;
}

std::string Shown(const std::string& key) {
  std::string text = key.size() == 2 ? "extended " : "character ";
  return text + std::to_string(static_cast<unsigned char>(key.back()));
}

// The store is sound and holds exactly the keys of kStored but `purged` (when not null).
void ExpectStoreHolds(RecordStore& store, const char* purged, const std::string& shown) {
  StoreCheckReport report = CheckTable(store, 1);
  EXPECT_TRUE(report.Sound()) << shown << ": " << report.Text();
  int expected = 0;
  for (const Stored& stored : kStored) {
    bool gone = purged != nullptr && std::string(stored.key) == purged;
    EXPECT_EQ(store.ReadRecord(1, Key10(stored.key)),
              gone ? StoreStatus::kNotFound : StoreStatus::kOk)
        << shown << " " << stored.key;
    expected += gone ? 0 : 1;
  }
  EXPECT_EQ(report.entries, expected) << shown;
}

TEST(EveryKeyTest, AtTheMainMenuNoKeyChangesTheFiles) {
  for (const std::string& key : EveryKey()) {
    CopiedProgram copy;
    // After the key the keyboard answers F10 and "3" in turn: back from the editor or the
    // listing, and out of the menu.
    copy.keyboard.Add({key});
    ASSERT_EQ(RunApplication(copy.program), 0) << Shown(key);
    EXPECT_EQ(copy.Database(), Files().database) << Shown(key);
    EXPECT_EQ(copy.Index(), Files().index) << Shown(key);
  }
}

TEST(EveryKeyTest, InTheEditorOnlyF2AndF4ChangeTheStoreAndThenAsTheyShould) {
  const std::string write = FunctionKey(2);
  const std::string purge = FunctionKey(4);
  const Stored& onForm = kStored[kOnForm];
  for (const std::string& key : EveryKey()) {
    CopiedProgram copy;
    ASSERT_EQ(OpenSession(copy.program.entries), StoreStatus::kOk);
    SetValue(copy.program, 0, onForm.key);
    std::vector<Moment> moments = copy.Run({FunctionKey(1), key});
    ASSERT_EQ(moments[1].Status().substr(0, 17), "Read successfully") << Shown(key);
    std::string shown = Shown(key);
    if (key == write) {
      // The entry on the form written back unchanged: same entries, same numbers.
      EXPECT_EQ(moments[2].Status().substr(0, 7), "Written");
      ExpectStoreHolds(copy.program.entries.store, nullptr, shown);
      EXPECT_EQ(copy.Index(), Files().index);
    } else if (key == purge) {
      EXPECT_EQ(moments[2].Status().substr(0, 14), "Record purged.");
      ExpectStoreHolds(copy.program.entries.store, onForm.key, shown);
      std::string index = copy.Index();
      EXPECT_EQ(index.find(onForm.phone), std::string::npos) << index;
      for (const Stored& stored : kStored) {
        if (&stored == &onForm) continue;
        EXPECT_NE(index.find(stored.phone), std::string::npos) << stored.key;
      }
    } else {
      EXPECT_EQ(copy.Database(), Files().database) << shown;
      EXPECT_EQ(copy.Index(), Files().index) << shown;
    }
  }
}

}  // namespace
}  // namespace phonedb::testing
