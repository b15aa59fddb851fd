// Checks that a program's files agree: the store passes the store checker, and the
// phone-number index holds exactly the numbers of the stored entries under their keys, with
// no empty index file and no temporary file of a rewrite left behind.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "shell/program.h"

namespace phonedb::testing {

using NumberAndKey = std::pair<std::string, std::string>;

// Every (number, key) of phno2key.txt in file order; empty when the file is absent.
std::vector<NumberAndKey> IndexRecords(const Program& program);

// Every (number, key) the stored entries' telephone areas give, sorted.
std::vector<NumberAndKey> StoredNumbers(Program& program);

// Empty when sound; otherwise the problems in words.
std::string DirectoryProblems(Program& program);

}  // namespace phonedb::testing
