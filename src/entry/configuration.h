// The program-wide records that the built-in configuration table fills: the settings, the
// field table and the current entry. The table itself is read by the shell.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace phonedb {

inline constexpr int kMaxFields = 34;  // field numbers 0..33
inline constexpr int kPlainColour = 7;

struct AppConfig {
  int normalColour = 3;
  int highlightColour = 10;
  int plainColour = kPlainColour;
  bool editorEnabled = true;  // item 3 is 1; otherwise menu choice 1 does nothing
  bool presetKeyOn = false;   // item 4 is 1: the editor opens on the preset key, read at once
  std::string presetKey;      // only read when presetKeyOn
  int firstEditableField = 0;
  std::array<bool, 11> softKeyLive{};  // index k is Fk; index 0 is never set
  std::string helpLine;  // the labels of the live keys that have one, joined by blanks
  int lastField = 33;
  int tableNumber = 1;
  int recordLength = 393;
  std::string title;
};

struct FieldDef {
  std::string caption;
  int width = 0;
  int captionRow = 0;
  int captionColumn = 0;
  int valueRow = 0;     // = captionRow
  int valueColumn = 0;  // = captionColumn + caption length + 2
};

// Rows 0..lastField.
struct FieldTable {
  std::vector<FieldDef> rows;
  const FieldDef& operator[](int field) const { return rows[field]; }
  int LastField() const { return static_cast<int>(rows.size()) - 1; }
};

// The one current entry: a value per field, always exactly the field's width.
struct EntryFields {
  std::vector<std::string> values;
  std::string& operator[](int field) { return values[field]; }
  const std::string& operator[](int field) const { return values[field]; }
};

// Blanks of each field's width for values 0..lastField (the key included).
EntryFields BlankEntry(const FieldTable& fields);

}  // namespace phonedb
