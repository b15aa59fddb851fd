// The program-wide records read from the built-in configuration table: the settings, the
// field table and the current entry.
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
  int editorEnabled = 1;
  int presetKeyOption = 0;
  std::string presetKey;  // only read when presetKeyOption is 1
  int firstEditableField = 0;
  std::array<bool, 11> softKeyLive{};  // index k is Fk; index 0 is never set
  std::string helpLine;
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

// The items of the built-in table, in reading order.
const std::vector<std::string>& ShippedConfigurationItems();

// Hands out the items front to back. Texts are taken trimmed of blanks at both ends.
class ConfigReader {
 public:
  explicit ConfigReader(const std::vector<std::string>& items) : items_(items) {}
  // Each answers false (and keeps the first error's words) when the item is missing or, for
  // a number, not a decimal integer.
  bool NextNumber(int& value);
  bool NextText(std::string& value);
  const std::string& Error() const { return error_; }
  // Records why the table is unusable (the first reason given stays) and answers false.
  bool Reject(const std::string& why);

 private:
  const std::vector<std::string>& items_;
  size_t next_ = 0;
  std::string error_;
};

// Items 1 and 2: the two colours.
bool ReadColours(ConfigReader& reader, AppConfig& config);
// Items 3 to 9: editor switch, preset key, live keys and help line, the field table. Checks
// that field and key numbers are in range and every value fits on the screen.
bool ReadFieldLayout(ConfigReader& reader, AppConfig& config, FieldTable& fields);
// Items 10 and 11: the store's table number (1 to 20) and record length (room for the whole
// entry image, and for the key beside it in one block).
bool ReadStoreParameters(ConfigReader& reader, AppConfig& config);
// Item 12: the menu title.
bool ReadTitle(ConfigReader& reader, AppConfig& config);

// The entry record packs fields 0 to 33 with a 10-character key; a table of another shape
// cannot hold entries. Answers false with the reason in `why`.
bool EntryShapeUsable(const FieldTable& fields, std::string& why);

// Blanks of each field's width for values 0..lastField (the key included).
EntryFields BlankEntry(const FieldTable& fields);

}  // namespace phonedb
