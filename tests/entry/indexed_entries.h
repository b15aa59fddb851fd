// A program with entries written through F2 whose numbers share runs in the index, and the
// steps the tests of the index rebuild and the index check take on it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editor/entry_commands.h"
#include "editor/read_by_number_command.h"
#include "support/program_fixture.h"

namespace phonedb::testing {

class IndexedEntriesTest : public ::testing::Test {
 protected:
  using Phones = std::array<std::string, 4>;  // phone lines 1 to 3, fax, as typed

  IndexedEntriesTest() {
    f.OpenStore();
    f.program.menuKey = "1";
  }

  std::string IndexPath() const { return f.dir.File("phno2key.txt"); }
  std::string Index() const { return ReadFile(IndexPath()); }
  Program& program() { return f.program; }

  std::string Status() const {
    std::string text = f.screen.Text(3, 55, 25);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  // F2 with the key and the telephone fields; the write must succeed.
  void Write(const std::string& key, const Phones& phones) {
    program().screen.entry = BlankEntry(program().entries.fields);
    f.SetField(0, key);
    f.SetField(1, "Name of " + key);
    for (size_t i = 0; i < phones.size(); ++i) f.SetField(15 + static_cast<int>(i), phones[i]);
    WriteCommand(program().screen);
    ASSERT_EQ(Status(), "Written") << key;
  }

  // 26 entries written in key order, AA to AZ. A few numbers are shared by many entries, some
  // entries repeat a number in two fields, some have none, one has nine digits.
  void WriteEntriesInKeyOrder() {
    const std::vector<std::string> pool = {"4165551234", "9055550000", "6135550101", "5195559999",
                                           "7055554444"};
    for (int i = 0; i < 26; ++i) {
      std::string key = std::string("A") + static_cast<char>('A' + i);
      Phones phones;
      for (size_t p = 0; p < phones.size(); ++p) {
        int pick = (i * 7 + static_cast<int>(p) * 3) % 9;
        phones[p] = pick < 5 ? pool[static_cast<size_t>(pick)] : "";
      }
      if (i % 5 == 0) phones[3] = phones[0];
      if (i == 7) phones = {"", "", "", ""};
      if (i == 11) phones[1] = "416555123";
      Write(key, phones);
    }
  }

  // The keys F6 shows for `number` when pressed `times` times in a row.
  std::vector<std::string> KeysShownByF6(const std::string& number, int times) {
    std::vector<std::string> keys;
    for (int i = 0; i < times; ++i) {
      f.SetField(0, number);
      ReadByNumberCommand(program().screen);
      if (Status() != "Read successful") break;
      keys.push_back(f.Field(19));
    }
    return keys;
  }

  ProgramFixture f;
};

}  // namespace phonedb::testing
