// The editing keys of the entry form: moving between fields and within a field, and
// inserting and removing characters in the current field's value. Every operation keeps
// the value at exactly its field's width and ends with the cursor on the editor cursor.
#pragma once

#include <string>

#include "form/screen_session.h"

namespace phonedb {

// Value edits on their own, for a value of `width` characters and a 1-based cursor
// `position` (1..width + 1). A value of another length is first fitted to `width`.
//
// Inserts `c` at `position`; the value's last character is pushed out. At width + 1 the
// character is pushed out at once and the value does not change.
std::string InsertCharacter(const std::string& value, int width, int position, char c);
// Removes the character left of `position` and fills the end with a blank; at position 1
// the value does not change.
std::string RemoveCharacterBefore(const std::string& value, int width, int position);
// Removes the character at `position` and fills the end with a blank; at width + 1 there is
// nothing under the cursor and the value does not change.
std::string RemoveCharacterAt(const std::string& value, int width, int position);

// Makes `field` the current field at position 1, with its line length, and places the
// cursor there.
void EnterField(ScreenSession& screen, int field);

// Derives cursorRow and cursorColumn from the current field and position, following the
// wrapping of ShowField (the cursor never stands in column 80), and moves the console
// cursor there.
void PlaceEditorCursor(ScreenSession& screen);

// Up: the field before, but not below firstEditableField. Down: the field after, but not
// past lastField. Both go to position 1 of the field they reach.
void MoveUp(ScreenSession& screen);
void MoveDown(ScreenSession& screen);
// Left: one place back, never before position 1. Right: one place on, at most just past
// the value's last character (width + 1). Neither leaves the field.
void MoveLeft(ScreenSession& screen);
void MoveRight(ScreenSession& screen);
// Enter: the next field at position 1; after lastField comes field 1 (not the key).
void MoveToNextField(ScreenSession& screen);

// A key of a character a value can hold (IsTextByte): inserts `c` at the cursor, shows the field
// and moves one place on (not past width + 1). The editor never moves on to the next field by
// itself.
void TypeCharacter(ScreenSession& screen, char c);
// Backspace: removes the character left of the cursor and moves one place back.
void Backspace(ScreenSession& screen);
// Delete: removes the character under the cursor; the position stays.
void DeleteCharacter(ScreenSession& screen);

}  // namespace phonedb
