// Placeholder bodies for the commands that need the entry record, the phone-number index
// and the address export; each is replaced by the real command when that part lands.
// Until then the live key does nothing (the editor loop still puts the cursor back).
#include "editor/editor_commands.h"

namespace phonedb {

void ReadCommand(Program&) {}
void WriteCommand(Program&) {}
void PurgeCommand(Program&) {}
void ReadNextCommand(Program&) {}
void ReadByNumberCommand(Program&) {}
void AddressExportCommand(Program&) {}

}  // namespace phonedb
