// The entry editor: the form, the editing keys and the commands behind the function keys.
#pragma once

#include "shell/program.h"

namespace phonedb {

// Runs the editor until F10; returns with the colour set back to normalColour.
void RunEntryEditor(Program& program);

}  // namespace phonedb
