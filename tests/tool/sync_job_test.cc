// sync: a directory and a vdir kept in step both ways, through the real jobs in this process.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "tool/jobs/sync_conflict.h"
#include "tool/jobs/sync_state.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

// A card another program wrote: what phonedb holds, and what it does not.
const std::string kForeignCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:2b7e-phone-0042\r\nN:Jones;Bob;;;\r\nFN:Bob Jones\r\n"
    "EMAIL:bob@example.com\r\nTEL;TYPE=CELL:+1 613 555 0101\r\nX-PHONE-COLOR:blue\r\n"
    "BDAY:1970-05-04\r\nEND:VCARD\r\n";

// Every file of a folder with its bytes and modification time, to tell a rewrite.
using FolderImage = std::map<std::string, std::string>;
FolderImage ImageOf(const std::string& folder) {
  FolderImage image;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return image;
  while (dirent* item = ::readdir(dir)) {
    std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    ::stat((folder + "/" + name).c_str(), &info);
    image[name] = std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) +
                  "|" + ReadFile(folder + "/" + name);
  }
  ::closedir(dir);
  return image;
}

class SyncJobTest : public ::testing::Test {
 protected:
  CommandResult Sync(const std::string& directory, const std::string& folder) {
    return RunToolHere({"sync", "--directory", directory, folder}, clock);
  }
  CommandResult Sync() { return Sync(dir.path(), vdir.path()); }
  CommandResult Tool(std::vector<std::string> args, const std::string& directory) {
    args.insert(args.begin() + 1, {"--directory", directory});
    return RunToolHere(args, clock);
  }
  // Writes a CSV of KEY, LAST NAME, FIRST NAME, PHONE LINE 1, CITY rows into `directory`.
  void Import(const std::string& directory, const std::string& rows, bool replace = false) {
    WriteFile(files.File("in.csv"), "KEY,LAST NAME,FIRST NAME,PHONE LINE 1,CITY\r\n" + rows);
    std::vector<std::string> args = {"import", files.File("in.csv")};
    if (replace) args.push_back("--replace");
    CommandResult result = Tool(args, directory);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
  }
  std::string Show(const std::string& key, const std::string& directory) {
    return Tool({"show", key}, directory).out;
  }
  void ExpectNothingToDo() {
    FolderImage before = ImageOf(vdir.path());
    FolderImage store = ImageOf(dir.path());
    CommandResult again = Sync();
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(again.out, "entries written 0, purged 0; cards written 0, removed 0; conflicts 0\n");
    EXPECT_EQ(ImageOf(vdir.path()), before) << "a sync with nothing to do wrote a card";
    EXPECT_EQ(ImageOf(dir.path()), store) << "a sync with nothing to do wrote the store";
    EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
  }

  TempDir dir;
  TempDir vdir;
  TempDir files;
  FixedClock clock;
};

TEST_F(SyncJobTest, EntriesBecomeCardsNamedAfterTheirUidsAndASecondSyncHasNothingToDo) {
  WriteEntries(dir.path(), SampleEntries(), clock);
  CommandResult result = Sync();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out.substr(result.out.rfind("entries")),
            "entries written 0, purged 0; cards written 4, removed 0; conflicts 0\n");
  for (const char* name :
       {"phonedb-KEYONLY.vcf", "phonedb-MULLER.vcf", "phonedb-SMITH.vcf", "phonedb-ZED.vcf"}) {
    EXPECT_NE(ReadFile(vdir.File(name)).find("BEGIN:VCARD"), std::string::npos) << name;
  }
  SyncState state;
  EXPECT_EQ(ReadSyncState(dir.File(kSyncStateFile), state), std::vector<std::string>{});
  EXPECT_EQ(state.entries.size(), 4u);
  EXPECT_EQ(state.entries.at("SMITH     ").uid, "phonedb-SMITH");
  ExpectNothingToDo();
}

TEST_F(SyncJobTest, ChangesAndRemovalsOnEitherSideReachTheOther) {
  Import(dir.path(), "SMITH,Smith,Anna,416 555 1234,Toronto\r\nJONES,Jones,Rob,,Ottawa\r\n");
  ASSERT_EQ(Sync().exitStatus, 0);
  // A second directory fills from a copy of the vdir.
  TempDir other;
  TempDir otherVdir;
  for (const char* name : {"phonedb-SMITH.vcf", "phonedb-JONES.vcf"}) {
    WriteFile(otherVdir.File(name), ReadFile(vdir.File(name)));
  }
  CommandResult filled = Sync(other.path(), otherVdir.path());
  EXPECT_EQ(filled.exitStatus, 0) << filled.err;
  EXPECT_EQ(Show("SMITH", other.path()), Show("SMITH", dir.path()));
  // There: SMITH changed, JONES purged; here, the card files follow.
  Import(other.path(), "SMITH,Smith,Anna,416 555 9999,Montreal\r\n", true);
  ASSERT_EQ(Tool({"remove", "JONES"}, other.path()).exitStatus, 0);
  ASSERT_EQ(Sync(other.path(), otherVdir.path()).exitStatus, 0);
  EXPECT_FALSE(FileExists(otherVdir.File("phonedb-JONES.vcf")));
  std::remove(vdir.File("phonedb-JONES.vcf").c_str());
  WriteFile(vdir.File("phonedb-SMITH.vcf"), ReadFile(otherVdir.File("phonedb-SMITH.vcf")));
  CommandResult back = Sync();
  EXPECT_EQ(back.exitStatus, 0) << back.err;
  EXPECT_EQ(back.out.substr(back.out.rfind("entries")),
            "entries written 1, purged 1; cards written 0, removed 0; conflicts 0\n");
  EXPECT_NE(Show("SMITH", dir.path()).find("CITY = Montreal"), std::string::npos);
  EXPECT_EQ(Tool({"show", "JONES"}, dir.path()).exitStatus, 1);
  ExpectNothingToDo();
}

TEST_F(SyncJobTest, AForeignCardKeepsWhatTheEntryCannotHoldWhenTheEntryChanges) {
  WriteFile(vdir.File("2b7e-phone-0042.vcf"), kForeignCard);
  CommandResult first = Sync();
  EXPECT_EQ(first.exitStatus, 0) << first.err;
  EXPECT_NE(Show("JONES", dir.path()).find("MISC = bob@example.com"), std::string::npos)
      << Show("JONES", dir.path());
  EXPECT_NE(Show("JONES", dir.path()).find("PHONE LINE 3 = 613-555-0101"), std::string::npos);
  EXPECT_EQ(ReadFile(vdir.File("2b7e-phone-0042.vcf")), kForeignCard) << "a card was rewritten";
  Import(dir.path(), "JONES,Jones,Robert,613 555 0101,Ottawa\r\n", true);
  ASSERT_EQ(Sync().exitStatus, 0);
  const std::string card = ReadFile(vdir.File("2b7e-phone-0042.vcf"));
  for (const char* kept : {"UID:2b7e-phone-0042\r\n", "EMAIL:bob@example.com\r\n",
                           "X-PHONE-COLOR:blue\r\n", "BDAY:1970-05-04\r\n"}) {
    EXPECT_NE(card.find(kept), std::string::npos) << kept << card;
  }
  EXPECT_NE(card.find("N:Jones;Robert;;;"), std::string::npos) << card;
  EXPECT_EQ(card.find("Bob"), std::string::npos) << card;
  ExpectNothingToDo();
}

TEST_F(SyncJobTest, AFirstSyncPairsByUidOrByNamesAndFirstNumberWithoutDuplicates) {
  // JONES holds the card's cell number where a cell number goes, on phone line 3, and its
  // e-mail address in MISC.
  WriteEntries(
      dir.path(),
      {{{0, "SMITH"}, {1, "Smith"}, {2, "Anna"}, {9, "Toronto"}, {15, "416 555 1234"}},
       {{0, "JONES"}, {1, "Jones"}, {2, "Bob"}, {17, "613 555 0101"}, {29, "bob@example.com"}}},
      clock);
  WriteEntries(files.path(),
               {{{0, "SMITH"}, {1, "Smith"}, {2, "Anna"}, {9, "Toronto"}, {15, "416 555 1234"}}},
               clock);
  ASSERT_EQ(RunToolHere({"export", "--directory", files.path(), "--format", "vcard", "--output",
                         vdir.File("anna.vcf")},
                        clock)
                .exitStatus,
            0);
  WriteFile(vdir.File("bob.vcf"), kForeignCard);
  CommandResult result = Sync();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  SyncState state;
  ReadSyncState(dir.File(kSyncStateFile), state);
  ASSERT_EQ(state.entries.size(), 2u);
  EXPECT_EQ(state.entries.at("SMITH     ").file, "anna.vcf");
  EXPECT_EQ(state.entries.at("JONES     ").file, "bob.vcf");
  EXPECT_EQ(StoredRecords(dir.path()).size(), 2u);
  EXPECT_EQ(ReadFile(vdir.File("bob.vcf")), kForeignCard) << "the same contact was rewritten";
  ExpectNothingToDo();
}

TEST_F(SyncJobTest, BothChangedTheNewerWinsTheOtherIsKeptBesideTheVdir) {
  Import(dir.path(), "SMITH,Smith,Anna,416 555 1234,Toronto\r\nJONES,Jones,Bob,,Ottawa\r\n");
  ASSERT_EQ(Sync().exitStatus, 0);
  // SMITH: the card changed with an older REV than the entry's date, so the entry wins.
  // JONES: the card's REV is later, so the card wins.
  Import(dir.path(), "SMITH,Smith,Anna,416 555 1234,Kingston\r\nJONES,Jones,Bob,,Hull\r\n", true);
  auto edited = [&](const char* name, const std::string& city, const std::string& rev) {
    std::string card = ReadFile(vdir.File(name));
    card.replace(card.find("ADR"), card.find("\r\n", card.find("ADR")) - card.find("ADR"),
                 "ADR;TYPE=HOME:;;;" + city + ";;;");
    card.replace(card.find("REV:"), 14, "REV:" + rev);
    WriteFile(vdir.File(name), card);
  };
  edited("phonedb-SMITH.vcf", "London", "1990-01-01");
  edited("phonedb-JONES.vcf", "Gatineau", "2030-06-01T10:00:00Z");
  const std::string losingCard = ReadFile(vdir.File("phonedb-SMITH.vcf"));
  CommandResult result = Sync();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("conflicts 2"), std::string::npos) << result.out;
  EXPECT_NE(Show("SMITH", dir.path()).find("CITY = Kingston"), std::string::npos);
  EXPECT_NE(ReadFile(vdir.File("phonedb-SMITH.vcf")).find(";Kingston;"), std::string::npos);
  EXPECT_NE(Show("JONES", dir.path()).find("CITY = Gatineau"), std::string::npos);
  const std::string conflicts = ConflictFolderOf(vdir.path());
  EXPECT_EQ(ReadFile(conflicts + "/phonedb-SMITH.vcf"), losingCard);
  EXPECT_NE(ReadFile(conflicts + "/phonedb-JONES.entry.vcf").find(";Hull;"), std::string::npos);
  ExpectNothingToDo();
  std::system(("rm -rf '" + conflicts + "'").c_str());
}

TEST_F(SyncJobTest, ASideChangedWhileTheOtherRemovedItIsWrittenAgain) {
  Import(dir.path(), "SMITH,Smith,Anna,416 555 1234,Toronto\r\nJONES,Jones,Bob,,Ottawa\r\n");
  ASSERT_EQ(Sync().exitStatus, 0);
  Import(dir.path(), "SMITH,Smith,Anna,416 555 1234,Kingston\r\n", true);
  std::remove(vdir.File("phonedb-SMITH.vcf").c_str());
  std::string jones = ReadFile(vdir.File("phonedb-JONES.vcf"));
  WriteFile(vdir.File("phonedb-JONES.vcf"), jones.replace(jones.find("Ottawa"), 6, "Hull"));
  ASSERT_EQ(Tool({"remove", "JONES"}, dir.path()).exitStatus, 0);
  CommandResult result = Sync();
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(ReadFile(vdir.File("phonedb-SMITH.vcf")).find("Kingston"), std::string::npos);
  EXPECT_NE(Show("JONES", dir.path()).find("CITY = Hull"), std::string::npos);
  ExpectNothingToDo();
}

// A card with more than a field holds is written as the import writes it, each cut reported;
// one that does not read as a card is reported and left as it is, and tried again next time.
TEST_F(SyncJobTest, ACutCardIsWrittenAndReportedAndABrokenOneIsTriedAgain) {
  WriteFile(vdir.File("long.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x\r\nN:" +
                                       std::string(60, 'L') + ";A;;;\r\nEND:VCARD\r\n");
  WriteFile(vdir.File("broken.vcf"), "BEGIN:VCARD\r\nN:a\r\n");
  WriteFile(vdir.File("bob.vcf"), kForeignCard);
  CommandResult result = Sync();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find(vdir.File("long.vcf") + ": card 1 (line 1): LAST NAME cut to 26 "),
            std::string::npos)
      << result.err;
  // Its key is made from the name, as the import makes one for a card without a key.
  const std::string cut = Show(std::string(10, 'L'), dir.path());
  EXPECT_NE(cut.find("LAST NAME = " + std::string(26, 'L')), std::string::npos) << cut;
  EXPECT_NE(result.err.find(vdir.File("broken.vcf") + ": "), std::string::npos);
  EXPECT_NE(Show("JONES", dir.path()).find("Jones"), std::string::npos);
  CommandResult again = Sync();
  EXPECT_EQ(again.exitStatus, 1) << "the broken card is not forgotten";
  EXPECT_NE(again.err.find(vdir.File("broken.vcf") + ": "), std::string::npos) << again.err;
  EXPECT_EQ(again.err.find("long.vcf"), std::string::npos) << "the cut card was synced";
}

TEST_F(SyncJobTest, ASideEmptiedWholeIsNotCarriedOverAndIsFilledAgainAfresh) {
  Import(dir.path(), "SMITH,Smith,Anna,416 555 1234,Toronto\r\nJONES,Jones,Bob,,Ottawa\r\n");
  ASSERT_EQ(Sync().exitStatus, 0);
  const std::string smith = ReadFile(vdir.File("phonedb-SMITH.vcf"));
  for (const char* name : {"phonedb-SMITH.vcf", "phonedb-JONES.vcf"}) {
    std::remove(vdir.File(name).c_str());
  }
  const std::vector<std::string> stored = StoredRecords(dir.path());
  CommandResult refused = Sync();
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_NE(refused.err.find(vdir.path() + " holds no card file, but the last sync paired 2"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(StoredRecords(dir.path()), stored);
  std::remove(dir.File(kSyncStateFile).c_str());
  EXPECT_EQ(Sync().exitStatus, 0);
  EXPECT_EQ(ReadFile(vdir.File("phonedb-SMITH.vcf")), smith);
  ExpectNothingToDo();
  // Both sides emptied: nothing is left to pair.
  ASSERT_EQ(Tool({"remove", "SMITH", "JONES"}, dir.path()).exitStatus, 0);
  for (const char* name : {"phonedb-SMITH.vcf", "phonedb-JONES.vcf"}) {
    std::remove(vdir.File(name).c_str());
  }
  EXPECT_EQ(Sync().exitStatus, 0);
  SyncState state;
  ReadSyncState(dir.File(kSyncStateFile), state);
  EXPECT_TRUE(state.entries.empty());
}

TEST_F(SyncJobTest, AnEntryUnderTheBlankKeyIsReportedAndLeftOutOfTheSync) {
  WriteEntries(dir.path(), {{{0, ""}, {1, "Nobody"}}, {{0, "SMITH"}, {1, "Smith"}}}, clock);
  CommandResult result = Sync();
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("the entry under the blank key is not synced"), std::string::npos);
  EXPECT_EQ(ImageOf(vdir.path()).size(), 1u);
  EXPECT_TRUE(FileExists(vdir.File("phonedb-SMITH.vcf")));
  EXPECT_EQ(StoredRecords(dir.path()).size(), 2u);
}

TEST_F(SyncJobTest, AVdirThatIsNoFolderEndsWithTwoAndChangesNothing) {
  WriteFile(files.File("plain"), "x");
  for (const std::string& bad : {files.File("absent"), files.File("plain")}) {
    SCOPED_TRACE(bad);
    CommandResult result = Sync(dir.path(), bad);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(bad), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("phonedb-tool: ", 0), 0u);
    EXPECT_TRUE(ImageOf(dir.path()).empty());
  }
}

TEST_F(SyncJobTest, AStateOfAnotherVdirIsReportedAndNothingChanges) {
  Import(dir.path(), "SMITH,Smith,Anna,416 555 1234,Toronto\r\n");
  ASSERT_EQ(Sync().exitStatus, 0);
  TempDir another;
  CommandResult result = Sync(dir.path(), another.path());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.err.find("is synced with " + vdir.path()), std::string::npos) << result.err;
  EXPECT_TRUE(ImageOf(another.path()).empty());
}

TEST(SyncConflictTest, TheCardWinsOnlyWithALaterDate) {
  struct Case {
    int entryDate;
    int cardDate;
    SyncWinner winner;
  };
  const Case cases[] = {{19950315, 19950316, SyncWinner::kCard},
                        {19950315, 19950315, SyncWinner::kEntry},
                        {19950315, 19950314, SyncWinner::kEntry},
                        {19950315, 0, SyncWinner::kEntry},
                        {0, 19950315, SyncWinner::kCard}};
  for (const Case& c : cases) {
    EXPECT_EQ(NewerSide(c.entryDate, c.cardDate), c.winner) << c.entryDate << " " << c.cardDate;
  }
}

TEST(SyncConflictTest, ReadsTheDatesOfTheCardAndOfTheImage) {
  struct Case {
    const char* rev;
    int date;
  };
  const Case cases[] = {{"2026-12-25", 20261225},
                        {"20261225T101500Z", 20261225},
                        {"2026-12-25T10:15:00+01:00", 20261225},
                        {"", 0},
                        {"1995", 0}};
  for (const Case& c : cases) {
    VCard card;
    card.properties.push_back({"", "REV", {}, c.rev});
    EXPECT_EQ(RevisionDateOf(card), c.date) << c.rev;
  }
  EXPECT_EQ(RevisionDateOf(VCard{}), 0);
  std::string image(383, ' ');
  image[379] = 12;
  image[380] = 25;
  image[381] = 20;
  image[382] = 26;
  EXPECT_EQ(EntryDateOf(image), 20261225);
  image[379] = 0;
  EXPECT_EQ(EntryDateOf(image), 0);
  EXPECT_EQ(ConflictFolderOf("/home/anna/contacts/"), "/home/anna/contacts.conflict");
}

}  // namespace
}  // namespace phonedb::testing
