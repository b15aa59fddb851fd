// Where the editor stands: current field, character position and the cursor they give.
#pragma once

namespace phonedb {

struct EditorState {
  int currentField = 0;
  int position = 1;  // 1..width + 1
  int cursorRow = 3;
  int cursorColumn = 8;
  int lineLength = 72;
  int lastKeyCode = 59;
  int lastKeyLength = 2;
  bool firstPass = true;
  bool leaving = false;
};

}  // namespace phonedb
