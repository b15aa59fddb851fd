// Menu choice 2: every entry in key order on the printer, or on the screen when the printer
// cannot be used.
#pragma once

#include "core/program.h"

namespace phonedb {

void PrintAllEntries(Program& program);

}  // namespace phonedb
