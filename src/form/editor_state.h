// Where the editor stands: current field, character position and the cursor they give.
// One instance lives in the screen session; it is set afresh each time the editor opens.
// Operations that run inside the editor and write elsewhere on the screen read cursorRow
// and cursorColumn to put the cursor back.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace phonedb {

// The last search by words (F8) that found an entry: the words and the key of the entry it
// showed. F8 with the same words goes on after that key; other words start afresh.
struct WordSearchMemory {
  std::vector<std::string> words;
  std::string key;
};

struct EditorState {
  int currentField = 0;  // 0..lastField
  int position = 1;      // character position in the current value, 1..width + 1
  int cursorRow = 3;     // screen position of the editor cursor, derived from the two above
  int cursorColumn = 8;
  int lineLength = 72;    // 80 - valueColumn of the current field
  bool firstPass = true;  // until the preset key has been loaded
  bool leaving = false;   // set by F10; the loop then ends
  std::optional<WordSearchMemory> lastWordSearch;
};

}  // namespace phonedb
