// The import's stop-point sweep. The fault driver runs the import workload (phonedb-tool
// import of cards without keys, twice, then of new cards) and is stopped just before each of
// its file-changing calls. After each stop the store opens as the program opens it and is
// sound, with the index in step; every entry it holds is one of the cards' and has its key in
// import-keys.txt, which holds every mapping of each import or none of it; and importing both
// files once more leaves each card in exactly one entry, none doubled.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "entry/index_check.h"
#include "entry/open_session.h"
#include "entry/text_rules.h"
#include "fault/entry_workload.h"
#include "fault/fault_sweep.h"
#include "fault/import_workload.h"
#include "fault/session_checks.h"
#include "store/store_checker.h"
#include "support/fakes.h"
#include "tool/formats/import_keys.h"

namespace phonedb::testing {
namespace {

class ImportSweep : public FaultSweep {
 protected:
  ImportSweep()
      : FaultSweep("import", "entry-open", kImportWorkloadSteps,
                   {"database", "database-journal", "phno2key.txt", "import-keys.txt"}) {}

  // The keys of the stored entries, after the program's opening.
  static std::vector<std::string> StoredKeys(const std::string& directory) {
    EntryProgram reopened(directory);
    EntrySession& session = reopened.session();
    std::string problem;
    EXPECT_EQ(OpenSession(session, &problem), StoreStatus::kOk) << problem;
    ExpectStoreAndIndexSound(session);
    std::vector<std::string> keys;
    for (const auto& [key, value] : StoredEntries(session)) keys.push_back(key);
    session.store.CloseFile();
    return keys;
  }

  // The keys import-keys.txt holds; it must read without a problem.
  static std::vector<std::string> MappedKeys(const std::string& directory) {
    std::vector<std::string> problems;
    ImportKeys keys = ImportKeys::Parse(ReadFile(directory + "/import-keys.txt"), problems);
    EXPECT_EQ(problems, std::vector<std::string>{});
    std::vector<std::string> mapped;
    for (const auto& [identity, key] : keys.keys()) mapped.push_back(TrimBlanks(key));
    std::sort(mapped.begin(), mapped.end());
    return mapped;
  }

  void ExpectSound(const std::string& directory, const DriverRun& run,
                   const std::string& where) override {
    SCOPED_TRACE(where);
    const std::vector<std::string> first = ImportWorkloadKeys();
    const std::vector<std::string> all = ImportWorkloadAllKeys();
    std::vector<std::string> stored = StoredKeys(directory);
    std::vector<std::string> mapped = MappedKeys(directory);
    EXPECT_TRUE(mapped.empty() || mapped == first || mapped == all)
        << "import-keys.txt holds part of an import's mappings";
    for (const std::string& key : stored) {
      EXPECT_TRUE(std::binary_search(mapped.begin(), mapped.end(), key))
          << key << " is stored but import-keys.txt does not know it";
    }
    if (run.ended >= 2) {
      EXPECT_EQ(stored, all) << "the last import was finished";
    } else if (run.ended >= 0) {
      EXPECT_TRUE(stored == first || stored == all) << "the first import was finished";
    }
    // The user imports both files again.
    TempDir cards;
    WriteFile(cards.File("cards.vcf"), ImportWorkloadCards());
    WriteFile(cards.File("more.vcf"), ImportWorkloadMoreCards());
    EXPECT_EQ(ImportCardsFile(directory, cards.File("cards.vcf")), 0);
    EXPECT_EQ(ImportCardsFile(directory, cards.File("more.vcf")), 0);
    EXPECT_EQ(StoredKeys(directory), all) << "a card is missing or doubled";
    EXPECT_EQ(MappedKeys(directory), all);
  }
};

TEST_F(ImportSweep, AStopAtAnyCallLeavesCardsThatTheNextImportPutsInOneEntryEach) {
  SweepStops();
}

}  // namespace
}  // namespace phonedb::testing
