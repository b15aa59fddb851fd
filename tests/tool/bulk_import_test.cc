// The bulk paths of the tool: an import into an empty store builds it packed and gives what
// writing the entries one at a time gives; every export of a store filled to its limit comes
// back whole; a full store stops an import with one message; compact packs a store and
// changes nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "entry/configuration_table.h"
#include "entry/entry_image.h"
#include "entry/index_rebuild.h"
#include "entry/open_session.h"
#include "entry/text_rules.h"
#include "store/packed_build.h"
#include "support/named_case.h"
#include "support/program_fixture.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

// Entries with telephone numbers, several sharing one, in no particular order of keys.
std::vector<SampleEntry> ManyEntries(int count, unsigned seed) {
  std::vector<SampleEntry> entries = SampleEntries();
  for (int n = 0; n < count; ++n) {
    std::string digits = std::to_string(10000 + n);
    entries.push_back({{0, "E" + digits},
                       {1, "Name" + digits},
                       {9, "Toronto"},
                       {15, "416555" + std::to_string(1000 + n % 37)},
                       {18, n % 4 == 0 ? "" : "905555" + std::to_string(2000 + n)}});
  }
  std::mt19937 random(seed);
  std::shuffle(entries.begin(), entries.end(), random);
  return entries;
}

std::vector<SampleEntry> InKeyOrder(std::vector<SampleEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const SampleEntry& a, const SampleEntry& b) {
    return EntryKey(a.at(0)) < EntryKey(b.at(0));
  });
  return entries;
}

// Fills `directory` until the store is full, with copies of one entry written as F2 writes it,
// each under a key and a first number of its own, in key order or in a shuffled order; the
// index is rebuilt to match. Answers the number of entries stored.
long FillToTheLimit(const std::string& directory, bool keyOrder, FixedClock& clock) {
  WriteEntries(directory, {{{0, "TEMPLATE"}, {1, "Smith"}, {9, "Toronto"}, {15, "4165551234"}}},
               clock);
  ScreenBuffer screen;
  ScriptedKeyboard keyboard;
  MemoryPrinter printer;
  Program program(Services{screen, keyboard, printer, clock, directory});
  LoadConfiguration(program, ShippedConfigurationItems());
  EXPECT_EQ(OpenSession(program.entries), StoreStatus::kOk);
  RecordStore& store = program.entries.store;
  EXPECT_EQ(store.ReadRecord(1, EntryKey("TEMPLATE")), StoreStatus::kOk);
  std::string record = store.ExtractString(RecordStore::kRecordAreaAddress, 393);
  EXPECT_EQ(store.PurgeRecord(1, EntryKey("TEMPLATE")), StoreStatus::kOk);
  std::vector<int> order(70000);
  for (int n = 0; n < 70000; ++n) order[static_cast<size_t>(n)] = n;
  if (!keyOrder) std::shuffle(order.begin(), order.end(), std::mt19937(5));
  long stored = 0;
  for (int n : order) {
    std::string digits = std::to_string(100000 + n);
    // The first telephone area: 416 5 and the entry's six digits, as pairs of digits.
    const std::string number = "4165" + digits;
    for (int pair = 0; pair < 5; ++pair) {
      record[static_cast<size_t>(kPhoneAreaOffsets[0] + pair)] =
          static_cast<char>((number[static_cast<size_t>(2 * pair)] - '0') * 10 +
                            number[static_cast<size_t>(2 * pair + 1)] - '0');
    }
    store.InsertString(record, RecordStore::kRecordAreaAddress);
    StoreStatus status = store.WriteRecord(1, EntryKey("F" + digits));
    if (status == StoreStatus::kStoreFull) break;
    EXPECT_EQ(status, StoreStatus::kOk);
    ++stored;
  }
  EXPECT_EQ(RebuildIndex(store, program.entries.index, 1), StoreStatus::kOk);
  store.CloseFile();
  return stored;
}

struct RestoreCase : NamedCase {
  bool keyOrder;
  const char* format;
};

class RestoreTest : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(RestoreTest, AStoreFilledToItsLimitIsGivenBackWhole) {
  const RestoreCase& c = GetParam();
  FixedClock clock;
  TempDir source;
  TempDir restored;
  TempDir files;
  const long stored = FillToTheLimit(source.path(), c.keyOrder, clock);
  // In key order a split leaves a leaf of one entry behind, so the file holds about 32,000;
  // in a shuffled order about 48,000.
  EXPECT_GT(stored, c.keyOrder ? 31000 : 45000);
  const std::string exported = files.File("backup");
  ASSERT_EQ(RunToolHere({"export", "--directory", source.path(), "--format", c.format, "--output",
                         exported},
                        clock)
                .exitStatus,
            0);
  CommandResult imported = RunToolHere({"import", "--directory", restored.path(), exported}, clock);
  EXPECT_EQ(imported.exitStatus, 0) << imported.err.substr(0, 400);
  EXPECT_EQ(imported.out,
            "written " + std::to_string(stored) + ", updated 0, skipped 0, refused 0\n");
  EXPECT_TRUE(StoredRecords(restored.path()) == StoredRecords(source.path()));
  EXPECT_EQ(ReadFile(restored.File("phno2key.txt")), ReadFile(source.File("phno2key.txt")));
  EXPECT_EQ(DirectoryProblemsOf(restored.path()), "");
}

INSTANTIATE_TEST_SUITE_P(Exports, RestoreTest,
                         ::testing::Values(RestoreCase{"KeyOrderCsv", true, "csv"},
                                           RestoreCase{"KeyOrderVCard", true, "vcard"},
                                           RestoreCase{"ShuffledCsv", false, "csv"}),
                         CaseName());

// Rows of the tool's layout under the keys `prefix` followed by six digits from `first` on,
// each with a number of its own.
std::string CsvRows(const std::string& prefix, int first, int count) {
  std::string rows;
  for (int n = first; n < first + count; ++n) {
    std::string digits = std::to_string(100000 + n);
    rows += prefix + digits + ",Name" + digits + ",6475" + digits + "\r\n";
  }
  return rows;
}

// A store written in key order fills its leaves half: once it is full, an import goes on over
// the old entries and the new together, built packed, up to what a packed store holds; the
// rest is refused with one message and its count, and what was written is given back whole by
// its export.
TEST(BulkImportTest, AStoreFullOneAtATimeIsBuiltPackedOverTheOldAndTheNewEntriesUpToItsLimit) {
  FixedClock clock;
  TempDir dir;
  TempDir restored;
  TempDir files;
  const long stored = FillToTheLimit(dir.path(), true, clock);
  const long room = static_cast<long>(PackedBuild::MostEntries(10, 393)) - stored;
  ASSERT_GT(room, 30000);
  const std::string input = files.File("more.csv");
  // A replacement first (it fits the full store), then more new entries than the packed
  // store has room for.
  WriteFile(input, "KEY,LAST NAME,PHONE LINE 1\r\nF100000,Replaced,4165550001\r\n" +
                       CsvRows("N", 0, static_cast<int>(room)) + CsvRows("Z", 0, 5));
  CommandResult result =
      RunToolHere({"import", "--directory", dir.path(), "--replace", input}, clock);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.out, "written " + std::to_string(room) + ", updated 1, skipped 0, refused 5\n");
  EXPECT_EQ(result.err, "phonedb-tool: " + input +
                            ": the store is full (32,767 blocks): 5 entries were not written\n");
  EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
  const std::vector<std::string> records = StoredRecords(dir.path());
  ASSERT_EQ(static_cast<long>(records.size()), stored + room);
  EXPECT_EQ(TrimBlanks(records.front().substr(0, 10)), "F100000");
  EXPECT_NE(records.front().find("Replaced"), std::string::npos);
  EXPECT_EQ(TrimBlanks(records.back().substr(0, 10)), "N" + std::to_string(100000 + room - 1));
  const std::string index = ReadFile(dir.File("phno2key.txt"));
  EXPECT_NE(index.find("4165550001"), std::string::npos);
  EXPECT_EQ(index.find("4165100000"), std::string::npos);
  EXPECT_NE(index.find("6475" + std::to_string(100000 + room - 1)), std::string::npos);

  const std::string exported = files.File("backup.csv");
  ASSERT_EQ(
      RunToolHere({"export", "--directory", dir.path(), "--format", "csv", "--output", exported},
                  clock)
          .exitStatus,
      0);
  CommandResult again = RunToolHere({"import", "--directory", restored.path(), exported}, clock);
  EXPECT_EQ(again.exitStatus, 0) << again.err.substr(0, 400);
  EXPECT_TRUE(StoredRecords(restored.path()) == records);
  EXPECT_EQ(ReadFile(restored.File("phno2key.txt")), index);
}

// The same entries into an empty store (gathered and built packed) and into one that holds
// an entry (written one by one in one change) give the records and the index that writing
// them one at a time in the file's order gives.
TEST(BulkImportTest, AnImportGivesWhatWritingTheEntriesOneAtATimeGives) {
  FixedClock clock;
  TempDir reference;
  TempDir packed;
  TempDir oneByOne;
  TempDir files;
  const std::vector<SampleEntry> entries = InKeyOrder(ManyEntries(300, 3));
  WriteEntries(reference.path(), entries, clock);
  const std::string exported = files.File("entries.csv");
  ASSERT_EQ(RunToolHere({"export", "--directory", reference.path(), "--format", "csv", "--output",
                         exported},
                        clock)
                .exitStatus,
            0);
  // An entry that sorts after every other and holds no number.
  WriteEntries(oneByOne.path(), {{{0, "~LAST"}, {1, "Last"}}}, clock);
  for (const TempDir* dir : {&packed, &oneByOne}) {
    CommandResult result = RunToolHere({"import", "--directory", dir->path(), exported}, clock);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(DirectoryProblemsOf(dir->path()), "");
    EXPECT_EQ(ReadFile(dir->File("phno2key.txt")), ReadFile(reference.File("phno2key.txt")));
  }
  EXPECT_TRUE(StoredRecords(packed.path()) == StoredRecords(reference.path()));
  std::vector<std::string> records = StoredRecords(oneByOne.path());
  ASSERT_FALSE(records.empty());
  records.pop_back();
  EXPECT_TRUE(records == StoredRecords(reference.path()));
  // The packed store holds two entries a leaf.
  EXPECT_LT(ReadFile(packed.File("database")).size(), ReadFile(reference.File("database")).size());
}

TEST(BulkImportTest, CardsThatShareANameGetTheKeysOneAtATimeWouldGive) {
  FixedClock clock;
  TempDir dir;
  TempDir files;
  std::string cards;
  for (int i = 0; i < 12; ++i)
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Anna;;;\r\nEND:VCARD\r\n";
  WriteFile(files.File("cards.vcf"), cards);
  WriteEntries(dir.path(), {{{0, "SMITH3"}, {1, "Smith"}}}, clock);
  ASSERT_EQ(
      RunToolHere({"import", "--directory", dir.path(), files.File("cards.vcf")}, clock).exitStatus,
      0);
  std::vector<std::string> keys;
  for (const std::string& record : StoredRecords(dir.path()))
    keys.push_back(TrimBlanks(record.substr(0, 10)));
  EXPECT_EQ(keys, (std::vector<std::string>{"SMITH", "SMITH10", "SMITH11", "SMITH12", "SMITH13",
                                            "SMITH2", "SMITH3", "SMITH4", "SMITH5", "SMITH6",
                                            "SMITH7", "SMITH8", "SMITH9"}));
}

TEST(CompactTest, PacksTheStoreAndChangesNoEntryAndNoIndexRecord) {
  FixedClock clock;
  TempDir dir;
  WriteEntries(dir.path(), ManyEntries(400, 11), clock);
  const std::vector<std::string> records = StoredRecords(dir.path());
  const std::string index = ReadFile(dir.File("phno2key.txt"));
  const size_t before = ReadFile(dir.File("database")).size();
  CommandResult result = RunToolHere({"compact", "--directory", dir.path()}, clock);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out.rfind("compacted " + std::to_string(records.size()) + " entries: ", 0), 0u)
      << result.out;
  EXPECT_TRUE(StoredRecords(dir.path()) == records);
  EXPECT_EQ(ReadFile(dir.File("phno2key.txt")), index);
  EXPECT_LT(ReadFile(dir.File("database")).size(), before);
  EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
  EXPECT_FALSE(FileExists(dir.File("database-packed")));
}

TEST(CompactTest, AStoreWithoutEntriesStaysWithout) {
  FixedClock clock;
  TempDir dir;
  WriteEntries(dir.path(), {}, clock);
  CommandResult result = RunToolHere({"compact", "--directory", dir.path()}, clock);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out.rfind("compacted 0 entries: ", 0), 0u) << result.out;
  EXPECT_TRUE(StoredRecords(dir.path()).empty());
  EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
}

}  // namespace
}  // namespace phonedb::testing
