// The entry form: frame, captions, help line, status line and the display of field values,
// and the blanking of the entry's values. The editor and every operation that changes the
// current entry while the form is on the screen use these to show what they did.
#pragma once

#include <string>
#include <string_view>

#include "form/screen_session.h"
#include "platform/console.h"

namespace phonedb {

// The status line: row 3, columns 55 to 79.
inline constexpr int kStatusRow = 3;
inline constexpr int kStatusColumn = 55;
inline constexpr int kStatusWidth = kScreenColumns - kStatusColumn;  // 25

// Clears the screen and draws the frame (with the branches of the separator on row 5), the
// captions of fields 0..lastField followed by ":", and the help line centred on row 24.
// Unless the preset-key option is on, then sets highlightColour and writes "New record" on
// the status line, leaving that colour in force. Values are not shown (see ShowAllFields).
void DrawEntryForm(ScreenSession& screen);

// Writes the value of `field` at its place, in pieces of 80 - valueColumn characters, each
// piece one row lower at the same column, so column 80 is never used. Leaves the cursor
// after the last character written.
void ShowField(ScreenSession& screen, int field);

// Writes field 0 at its place on the form and puts the cursor back at the editor cursor.
void ShowKey(ScreenSession& screen);

// ShowField for fields 0..lastField in order, then puts the cursor at the editor cursor.
void ShowAllFields(ScreenSession& screen);

// Blanks the status line and leaves the cursor at row 3, column 55.
void ClearStatusLine(ScreenSession& screen);

// Writes `text` from row 3, column 55 over what is there, without blanking the line first.
// A text longer than the status line's 25 places is cut there, so it never runs into the
// frame. The cursor stays after the text.
void ShowStatus(ScreenSession& screen, std::string_view text);

// Blanks the status line, writes `text` there and puts the cursor back at the editor cursor:
// how a command reports its outcome. As with ShowStatus, a text longer than the status line
// is cut at its end.
void ReportStatus(ScreenSession& screen, std::string_view text);

// Puts the console cursor at the editor cursor (cursorRow, cursorColumn), where every
// operation that writes elsewhere on the form leaves it.
void ReturnToEditorCursor(ScreenSession& screen);

// Values 1..lastField of the entry become blanks of their widths; value 0, the key, stays.
// Writes nothing to the screen.
void ClearEntryFields(ScreenSession& screen);

}  // namespace phonedb
