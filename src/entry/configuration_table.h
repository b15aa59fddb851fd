// Reading the built-in configuration table into the configuration records. LoadConfiguration
// is the one load, for phonedb at start-up and phonedb-tool before its jobs; the steps it is
// made of are here for the tests of each.
#pragma once

#include <string>
#include <vector>

#include "entry/check_result.h"
#include "entry/configuration.h"

namespace phonedb {

// The items of the built-in table, in reading order.
const std::vector<std::string>& ShippedConfigurationItems();

// Hands out the items front to back. Texts are taken trimmed of blanks at both ends.
class ConfigReader {
 public:
  explicit ConfigReader(const std::vector<std::string>& items) : items_(items) {}
  // Each answers false (and keeps the first error's words) when the item is missing or, for
  // a number, not a decimal integer.
  [[nodiscard]] bool NextNumber(int& value);
  [[nodiscard]] bool NextText(std::string& value);
  const std::string& Error() const { return error_; }
  // Records why the table is unusable (the first reason given stays) and answers false.
  [[nodiscard]] bool Reject(const std::string& why);

 private:
  const std::vector<std::string>& items_;
  size_t next_ = 0;
  std::string error_;
};

// Items 1 and 2: the two colours.
[[nodiscard]] bool ReadColours(ConfigReader& reader, AppConfig& config);
// Items 3 to 9: editor switch, preset key, live keys and help line (the labels of the live
// keys, those with an empty label left out), the field table. Checks
// that field and key numbers are in range and every value fits on the screen.
[[nodiscard]] bool ReadFieldLayout(ConfigReader& reader, AppConfig& config, FieldTable& fields);
// Items 10 and 11: the store's table number (1 to 20) and record length (room for the whole
// entry image, and for the key beside it in one block).
[[nodiscard]] bool ReadStoreParameters(ConfigReader& reader, AppConfig& config);
// Item 12: the menu title.
[[nodiscard]] bool ReadTitle(ConfigReader& reader, AppConfig& config);

// The entry record packs fields 0 to 33 with a 10-character key; a table of another shape
// cannot hold entries: refused with the reason.
CheckResult<> EntryShapeUsable(const FieldTable& fields);

// Reads the whole table, items 1 to 12, into `config` and `fields`, and checks the entry's
// shape: refused with the first reason the table is unusable.
CheckResult<> LoadConfiguration(const std::vector<std::string>& items, AppConfig& config,
                                FieldTable& fields);

}  // namespace phonedb
