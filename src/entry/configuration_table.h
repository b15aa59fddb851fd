// Reading the built-in configuration table into the program-wide records; the shell reads it
// at start-up and phonedb-tool before its jobs.
#pragma once

#include <string>
#include <vector>

#include "core/configuration.h"

namespace phonedb {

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
// Items 3 to 9: editor switch, preset key, live keys and help line (the labels of the live
// keys, those with an empty label left out), the field table. Checks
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

}  // namespace phonedb
