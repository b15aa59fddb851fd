#include "output/print_entries.h"

namespace phonedb {

// Placeholder until the printing lands: the menu comes back at once.
void PrintAllEntries(Program&) {}

}  // namespace phonedb
