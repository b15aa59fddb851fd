// Every job of the tool over a store it cannot read whole: a tree whose walk would end early,
// and files the store refuses at opening. No job that meets the damage answers success or
// writes to it, and none rebuilds the index from what part of it could be read. The jobs that
// read by key (show, and an import, which asks the store of each key by a descent) meet a
// damaged node through the keys whose way down leads through it; an import meets it at any
// card and then keeps nothing it wrote before.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/named_case.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

constexpr int kEntries = 20;  // two a leaf: a root index node over ten leaves
constexpr int kIndexEntrySize = 12;

int Int16At(const std::string& bytes, size_t offset) {
  return static_cast<int16_t>(static_cast<unsigned char>(bytes[offset]) |
                              (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

struct Damage : NamedCase {
  std::function<void(std::string& database)> plant;
  const char* told;  // what the jobs that meet it say on standard error
};

// The fourth leaf's entry in the root, "E1n", becomes "E1n~": above the leaf's last key,
// below the next entry's, so a walk in key order would take the leaf for the last one.
void RaiseASeparator(std::string& database) {
  size_t root = static_cast<size_t>(Int16At(database, 8)) * 1024;
  size_t entry = root + 2 + 3 * kIndexEntrySize;
  ASSERT_EQ(database[entry + 3], ' ');
  database[entry + 3] = '~';
}

const Damage kDamages[] = {
    {{"AnIndexKeyAboveItsChildsLastKey"}, RaiseASeparator, "cannot be read"},
    {{"CutInsideABlock"}, [](std::string& d) { d.resize(5000); }, "damaged: its length"},
    {{"CutAtABlockInsideTheTree"},
     [](std::string& d) { d.resize(5 * 1024); },
     "past the file's last block"},
    {{"ZeroedDirectory"},
     [](std::string& d) { d.replace(0, 1024, std::string(1024, '\0')); },
     "damaged: it holds no table"},
};

class DamagedStoreJobsTest : public ::testing::TestWithParam<Damage> {
 protected:
  void SetUp() override {
    std::vector<SampleEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
      entries.push_back(
          {{0, "E" + std::to_string(10 + i)}, {15, "416555" + std::to_string(1000 + i)}});
    }
    WriteEntries(dir.path(), entries, clock);
    std::string database = ReadFile(dir.File("database"));
    // The fourth leaf's last key, from its entry in the root.
    size_t entry = static_cast<size_t>(Int16At(database, 8)) * 1024 + 2 + 3 * kIndexEntrySize;
    fourthLeafsLastKey = database.substr(entry, 3);
    GetParam().plant(database);
    WriteFile(dir.File("database"), database);
    // The key goes into the fourth leaf, on the way through the raised entry.
    WriteFile(dir.File("new.csv"), ImportFile({fourthLeafsLastKey + "A"}));
  }

  // A CSV file of one card a key.
  static std::string ImportFile(const std::vector<std::string>& keys) {
    std::string text = "KEY,LAST NAME,FAX\r\n";
    for (const std::string& key : keys) text += key + ",Newman,9055550000\r\n";
    return text;
  }

  // The directory's files by name, with their bytes.
  std::vector<std::pair<std::string, std::string>> Files() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      files.emplace_back(file.path().filename().string(), ReadFile(file.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  TempDir dir;
  std::string fourthLeafsLastKey;
  FixedClock clock;
};

TEST_P(DamagedStoreJobsTest, NoJobAnswersSuccessOrWritesOverIt) {
  const std::vector<std::vector<std::string>> jobs = {
      {"check"},
      {"rebuild-index"},
      {"find", "416"},
      {"show", fourthLeafsLastKey},
      {"export", "--format", "csv"},
      {"export", "--format", "vcard"},
      {"import", dir.File("new.csv")},
  };
  const auto before = Files();
  for (std::vector<std::string> job : jobs) {
    const std::string shown = job[0] + (job.size() > 1 ? " " + job[1] : "");
    job.insert(job.begin() + 1, {"--directory", dir.path()});
    CommandResult result = RunToolHere(job, clock);
    EXPECT_EQ(result.exitStatus, 1) << shown << "\n" << result.out << result.err;
    if (job[0] == "check") {
      EXPECT_EQ(result.out.find(", problems 0\n"), std::string::npos) << result.out;
    } else {
      EXPECT_NE(result.err.find(GetParam().told), std::string::npos) << shown << ": " << result.err;
    }
    EXPECT_EQ(Files(), before) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedStoreJobsTest, ::testing::ValuesIn(kDamages), CaseName());

// An import asks the store only of its own keys. One whose keys' ways down are sound writes
// them beside the damage, which check still finds; one that meets the damage at its second
// card keeps nothing of the first.
class ImportBesideDamageTest : public DamagedStoreJobsTest {};

TEST_P(ImportBesideDamageTest, WritesOnSoundWaysAndKeepsNothingOnceItMeetsDamage) {
  const std::string sound = "ZZZ";  // past every stored key: down the root's last entry
  WriteFile(dir.File("sound.csv"), ImportFile({sound}));
  WriteFile(dir.File("both.csv"), ImportFile({"ZZY", fourthLeafsLastKey + "A"}));

  const auto before = Files();
  CommandResult both =
      RunToolHere({"import", "--directory", dir.path(), dir.File("both.csv")}, clock);
  EXPECT_EQ(both.exitStatus, 1) << both.err;
  EXPECT_NE(both.err.find("cannot be read"), std::string::npos) << both.err;
  EXPECT_NE(both.out.find("written 0, updated 0, skipped 0, refused 2"), std::string::npos)
      << both.out;
  for (const auto& file : Files()) {
    const std::string& name = file.first;
    if (name == "database-journal") continue;  // made hot and cold again by the undoing
    const auto was = std::find_if(before.begin(), before.end(),
                                  [&name](const auto& old) { return old.first == name; });
    ASSERT_NE(was, before.end()) << name << " was made";
    EXPECT_EQ(file.second, was->second) << name;
  }

  CommandResult written =
      RunToolHere({"import", "--directory", dir.path(), dir.File("sound.csv")}, clock);
  EXPECT_EQ(written.exitStatus, 0) << written.err;
  EXPECT_EQ(written.out, "written 1, updated 0, skipped 0, refused 0\n");
  CommandResult shown = RunToolHere({"show", "--directory", dir.path(), sound}, clock);
  EXPECT_EQ(shown.exitStatus, 0) << shown.err;
  CommandResult checked = RunToolHere({"check", "--directory", dir.path()}, clock);
  EXPECT_EQ(checked.exitStatus, 1);
  EXPECT_EQ(checked.out.find(", problems 0\n"), std::string::npos) << checked.out;
}

INSTANTIATE_TEST_SUITE_P(Damages, ImportBesideDamageTest, ::testing::Values(kDamages[0]),
                         CaseName());

}  // namespace
}  // namespace phonedb::testing
