// The import workload of the fault sweep: phonedb-tool's import, run in the driver's process,
// of a file of cards that bring no key of their own (some with a UID, some without), into an
// empty directory, then the same file again. The first import writes import-keys.txt and then
// the entries; the second updates every entry. After a stop at any call, importing the file
// once more must leave each card in exactly one entry.
#pragma once

#include <string>
#include <vector>

#include "fault/fault_workload.h"

namespace phonedb::testing {

// The cards of the workload's file.
std::string ImportWorkloadCards();

// The keys the cards get, sorted.
std::vector<std::string> ImportWorkloadKeys();

// How many steps the workload has: the two imports.
constexpr int kImportWorkloadSteps = 2;

// Imports the file at `file` into `directory` as `phonedb-tool import` does; answers its exit
// status.
int ImportCardsFile(const std::string& directory, const std::string& file);

void RunImportWorkload(const std::string& directory, Progress& progress);

}  // namespace phonedb::testing
