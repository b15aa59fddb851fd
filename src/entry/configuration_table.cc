#include "entry/configuration_table.h"

#include <charconv>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "store/record_store.h"

namespace phonedb {

namespace {

bool InRange(int value, int low, int high) {
  return value >= low && value <= high;
}

}  // namespace

const std::vector<std::string>& ShippedConfigurationItems() {
  static const std::vector<std::string> items = {
      "3", "10", "1", "0",
      // live function keys
      "9", "1", "2", "3", "4", "5", "6", "7", "8", "10",
      // labels of F1 to F10
      "F1=R", "F2=W", "F3=CLEAR FIELDS", "F4=PURGE", "F5=READNEXT", "F6=RD#", "F7=TXT O/P", "", "",
      "F10=MAIN MENU",
      // last field, then caption, width, caption row, caption column of each field
      "33", "KEY", "10", "3", "3", "LAST NAME", "26", "6", "3", "FIRST NAME", "26", "6", "41",
      "2ND NAME", "27", "7", "3", "THIRD NAME", "26", "7", "41", "BUILDING NO", "7", "8", "3",
      "STREET 1ST NAME", "38", "8", "24", "STREET 2ND NAME", "20", "9", "24", "APT", "5", "9", "69",
      "CITY", "60", "10", "3", "POST OFFICE'S CITY", "17", "11", "3", "METRO AREA", "26", "11",
      "41", "PROVINCE OR STATE", "27", "12", "3", "COUNTRY", "40", "13", "3", "POSTAL CODE", "13",
      "13", "53", "PHONE LINE 1", "23", "14", "3", "PHONE LINE 2", "24", "14", "41", "PHONE LINE 3",
      "23", "15", "3", "FAX", "25", "15", "41", "THIS RECORD'S KEY", "10", "16", "3",
      "ASSOCIATED KEY 1", "10", "16", "41", "ASSOCIATED KEY 2", "10", "17", "3", "ASSOCIATED KEY 3",
      "10", "17", "41", "ASSOCIATED KEY 4", "10", "18", "3", "ASSOCIATED KEY 5", "10", "18", "41",
      "ASSOCIATED KEY 6", "10", "19", "3", "ASSOCIATED KEY 7", "10", "19", "41", "ASSOCIATED KEY 8",
      "10", "20", "3", "ASSOCIATED KEY 9", "10", "20", "41", "MISC", "141", "21", "3",
      "DATE OF RECORD ENTRY  WEEKDAY", "9", "23", "3", "MONTH", "9", "23", "44", "DAY", "2", "23",
      "61", "YEAR", "4", "23", "69",
      // table number, record length, title
      "1", "393", "PHONE DATABASE"};
  return items;
}

bool ConfigReader::Reject(const std::string& why) {
  if (error_.empty()) error_ = why;
  return false;
}

bool ConfigReader::NextText(std::string& value) {
  if (next_ >= items_.size()) return Reject("configuration table ends early");
  value = TrimBlanks(items_[next_++]);
  return true;
}

bool ConfigReader::NextNumber(int& value) {
  size_t itemNumber = next_ + 1;
  std::string text;
  if (!NextText(text)) return false;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) {
    return Reject("configuration item " + std::to_string(itemNumber) + " is not a number: \"" +
                  text + "\"");
  }
  return true;
}

bool ReadColours(ConfigReader& reader, AppConfig& config) {
  if (!reader.NextNumber(config.normalColour) || !reader.NextNumber(config.highlightColour)) {
    return false;
  }
  config.plainColour = kPlainColour;
  return true;
}

namespace {

bool ReadSoftKeys(ConfigReader& reader, AppConfig& config) {
  config.softKeyLive.fill(false);
  int count = 0;
  if (!reader.NextNumber(count)) return false;
  if (!InRange(count, 0, 10)) return reader.Reject("live function-key count out of range");
  for (int i = 0; i < count; ++i) {
    int key = 0;
    if (!reader.NextNumber(key)) return false;
    if (!InRange(key, 1, 10)) return reader.Reject("live function-key number out of range");
    config.softKeyLive[key] = true;
  }
  std::string help;
  for (int k = 1; k <= 10; ++k) {
    std::string label;
    if (!reader.NextText(label)) return false;
    // A live key without a label (F8 as shipped) works but is not listed.
    if (config.softKeyLive[k] && !label.empty()) help += label + " ";
  }
  if (!help.empty()) help.pop_back();
  config.helpLine = help;
  return true;
}

bool ReadField(ConfigReader& reader, FieldDef& field) {
  if (!reader.NextText(field.caption) || !reader.NextNumber(field.width) ||
      !reader.NextNumber(field.captionRow) || !reader.NextNumber(field.captionColumn)) {
    return false;
  }
  field.valueRow = field.captionRow;
  field.valueColumn = field.captionColumn + static_cast<int>(field.caption.size()) + 2;
  return true;
}

// Every value must lie on the screen: its first line starts at most at column 79 and its
// last wrapped line ends on row 25 at the latest.
bool FieldFits(const FieldDef& field) {
  if (field.width < 1 || !InRange(field.captionRow, 1, 25)) return false;
  if (!InRange(field.captionColumn, 1, 80) || field.valueColumn > 79) return false;
  int lineLength = 80 - field.valueColumn;
  int lines = (field.width + lineLength - 1) / lineLength;
  return field.valueRow + lines - 1 <= 25;
}

}  // namespace

bool ReadFieldLayout(ConfigReader& reader, AppConfig& config, FieldTable& fields) {
  int editorSwitch = 0;
  int presetKeySwitch = 0;
  if (!reader.NextNumber(editorSwitch) || !reader.NextNumber(presetKeySwitch)) return false;
  config.editorEnabled = editorSwitch == 1;
  config.presetKeyOn = presetKeySwitch == 1;
  config.firstEditableField = config.presetKeyOn ? 1 : 0;
  if (config.presetKeyOn && !reader.NextText(config.presetKey)) return false;
  if (!ReadSoftKeys(reader, config)) return false;
  if (!reader.NextNumber(config.lastField)) return false;
  if (!InRange(config.lastField, 0, kMaxFields - 1)) {
    return reader.Reject("last field number out of range");
  }
  if (config.firstEditableField > config.lastField) config.firstEditableField = config.lastField;
  fields.rows.assign(config.lastField + 1, FieldDef{});
  for (FieldDef& field : fields.rows) {
    if (!ReadField(reader, field)) return false;
    if (!FieldFits(field)) return reader.Reject("field \"" + field.caption + "\" does not fit");
  }
  return true;
}

bool ReadStoreParameters(ConfigReader& reader, AppConfig& config) {
  if (!reader.NextNumber(config.tableNumber) || !reader.NextNumber(config.recordLength)) {
    return false;
  }
  // The store takes the table number on trust and keeps tables 1 to 20 only.
  if (!InRange(config.tableNumber, 1, RecordStore::kTableLimit)) {
    return reader.Reject("table number out of range");
  }
  // A shorter record would drop the end of every entry's image; a longer one cannot share a
  // block with its key.
  int longestRecord = kBlockSize - RecordStore::kNodeHeaderSize - kEntryKeyLength;
  if (!InRange(config.recordLength, kEntryImageLength, longestRecord)) {
    return reader.Reject("record length out of range");
  }
  return true;
}

bool ReadTitle(ConfigReader& reader, AppConfig& config) {
  return reader.NextText(config.title);
}

CheckResult<> EntryShapeUsable(const FieldTable& fields) {
  if (fields.LastField() != kMaxFields - 1) {
    return CheckResult<>::Refuse("the field table must have fields 0 to 33");
  }
  if (fields[0].width != 10)
    return CheckResult<>::Refuse("the key field must be 10 characters wide");
  return CheckResult<>::Pass();
}

CheckResult<> LoadConfiguration(const std::vector<std::string>& items, AppConfig& config,
                                FieldTable& fields) {
  ConfigReader reader(items);
  if (!ReadColours(reader, config) || !ReadFieldLayout(reader, config, fields)) {
    return CheckResult<>::Refuse(reader.Error());
  }
  CheckResult<> shape = EntryShapeUsable(fields);
  if (!shape.Passed()) return shape;
  if (!ReadStoreParameters(reader, config) || !ReadTitle(reader, config)) {
    return CheckResult<>::Refuse(reader.Error());
  }
  return CheckResult<>::Pass();
}

}  // namespace phonedb
