// Directories of entries for the tool's tests: entries written through WriteEntry as F2
// writes them, the tool run on them in this process (with a fixed date) or as the real
// binary, and what the store and the index then hold.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/fakes.h"
#include "tool/command_runner.h"

namespace phonedb::testing {

// An entry by field number; fields not named stay blank.
using SampleEntry = std::map<int, std::string>;

// Entries that use every field: accented letters (code page 437 bytes), street types, an
// apartment, all four numbers, associated keys, a remark with commas, quotes and
// semicolons, and an entry with nothing but its key.
std::vector<SampleEntry> SampleEntries();

// Writes each entry through WriteEntry into `directory` with today being `clock`'s date;
// fails the test when one is not written. The store is closed afterwards.
void WriteEntries(const std::string& directory, const std::vector<SampleEntry>& entries,
                  FixedClock& clock);

// Every stored record of `directory`: its key and its 393 bytes, in key order; with
// `withoutDate` the five date bytes are blanked out. Empty when there is no store.
std::vector<std::string> StoredRecords(const std::string& directory, bool withoutDate = false);

// Runs phonedb-tool's command line `args` (without the program name) in this process with
// `clock` as today.
CommandResult RunToolHere(const std::vector<std::string>& args, FixedClock& clock);

// Runs the real phonedb-tool binary with `args`.
CommandResult RunToolBinary(const std::vector<std::string>& args, const std::string& input = "");

// Empty when the directory's store passes the checker and its index holds exactly the stored
// entries' numbers; otherwise the problems.
std::string DirectoryProblemsOf(const std::string& directory);

}  // namespace phonedb::testing
