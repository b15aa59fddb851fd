// The import workload of the fault sweep: phonedb-tool's import, run in the driver's process,
// of a file of cards that bring no key of their own (some with a UID, some without), into an
// empty directory, then the same file again, then a second file of new cards. The first import
// writes import-keys.txt and then the entries; the second updates every entry; the third adds
// its mappings at the end of import-keys.txt and its entries to the store. After a stop at any
// call, importing both files once more must leave each card in exactly one entry.
#pragma once

#include <string>
#include <vector>

#include "fault/fault_workload.h"

namespace phonedb::testing {

// The cards of the workload's file.
std::string ImportWorkloadCards();

// The keys the cards get, sorted.
std::vector<std::string> ImportWorkloadKeys();
// The cards of the second file, and the keys of both files' cards, sorted.
std::string ImportWorkloadMoreCards();
std::vector<std::string> ImportWorkloadAllKeys();

// How many steps the workload has: the three imports.
constexpr int kImportWorkloadSteps = 3;

// Imports the file at `file` into `directory` as `phonedb-tool import` does; answers its exit
// status.
int ImportCardsFile(const std::string& directory, const std::string& file);

void RunImportWorkload(const std::string& directory, Progress& progress);

}  // namespace phonedb::testing
