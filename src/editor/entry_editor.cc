#include "editor/entry_editor.h"

namespace phonedb {

// Placeholder until the editor lands: the menu comes back at once.
void RunEntryEditor(Program&) {}

}  // namespace phonedb
