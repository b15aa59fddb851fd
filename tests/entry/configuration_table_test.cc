#include "entry/configuration_table.h"

#include <gtest/gtest.h>

namespace phonedb {
namespace {

struct ReadTable {
  AppConfig config;
  FieldTable fields;
  bool ok = false;
  std::string error;
};

ReadTable ReadAll(const std::vector<std::string>& items) {
  ReadTable table;
  ConfigReader reader(items);
  table.ok = ReadColours(reader, table.config) &&
             ReadFieldLayout(reader, table.config, table.fields) &&
             ReadStoreParameters(reader, table.config) && ReadTitle(reader, table.config);
  table.error = reader.Error();
  return table;
}

// The shipped items with `replacement` put in place of the item at `index`.
std::vector<std::string> ShippedWith(size_t index, std::vector<std::string> replacement) {
  std::vector<std::string> items = ShippedConfigurationItems();
  items.erase(items.begin() + static_cast<long>(index));
  items.insert(items.begin() + static_cast<long>(index), replacement.begin(), replacement.end());
  return items;
}

TEST(ConfigurationTest, ShippedTableGivesShippedSettings) {
  ReadTable table = ReadAll(ShippedConfigurationItems());
  ASSERT_TRUE(table.ok) << table.error;
  const AppConfig& c = table.config;
  EXPECT_EQ(c.normalColour, 3);
  EXPECT_EQ(c.highlightColour, 10);
  EXPECT_EQ(c.plainColour, 7);
  EXPECT_TRUE(c.editorEnabled);
  EXPECT_EQ(c.firstEditableField, 0);
  EXPECT_EQ(c.lastField, 33);
  EXPECT_EQ(c.tableNumber, 1);
  EXPECT_EQ(c.recordLength, 393);
  EXPECT_EQ(c.title, "PHONE DATABASE");
  EXPECT_EQ(c.helpLine,
            "F1=R F2=W F3=CLEAR FIELDS F4=PURGE F5=READNEXT F6=RD# F7=TXT O/P F10=MAIN MENU");
  EXPECT_EQ(c.helpLine.size(), 78u);
  for (int k = 0; k <= 10; ++k) {
    bool live = k >= 1 && k != 9;
    EXPECT_EQ(c.softKeyLive[k], live) << "F" << k;
  }
}

TEST(ConfigurationTest, ValuePositionsFollowCaptionLengths) {
  ReadTable table = ReadAll(ShippedConfigurationItems());
  ASSERT_TRUE(table.ok);
  struct Expected {
    int field, width, row, column;
  };
  for (Expected e : {Expected{0, 10, 3, 8},
                     {1, 26, 6, 14},
                     {8, 5, 9, 74},
                     {15, 23, 14, 17},
                     {18, 25, 15, 46},
                     {19, 10, 16, 22},
                     {29, 141, 21, 9},
                     {30, 9, 23, 34},
                     {33, 4, 23, 75}}) {
    const FieldDef& f = table.fields[e.field];
    EXPECT_EQ(f.width, e.width) << f.caption;
    EXPECT_EQ(f.valueRow, e.row) << f.caption;
    EXPECT_EQ(f.valueColumn, e.column) << f.caption;
  }
  EXPECT_EQ(table.fields[30].caption, "DATE OF RECORD ENTRY  WEEKDAY");
  int total = 0;
  for (const FieldDef& f : table.fields.rows) total += f.width;
  EXPECT_EQ(total, 728);
}

TEST(ConfigurationTest, PresetKeyOptionReadsOneMoreItem) {
  // Item 4 is at index 3; the preset key follows it and shifts every later item by one.
  ReadTable table = ReadAll(ShippedWith(3, {"1", "  SMITH  "}));
  ASSERT_TRUE(table.ok) << table.error;
  EXPECT_EQ(table.config.presetKey, "SMITH");
  EXPECT_EQ(table.config.firstEditableField, 1);
  EXPECT_EQ(table.config.helpLine.size(), 78u);
  EXPECT_EQ(table.fields[33].valueColumn, 75);
  EXPECT_EQ(table.config.title, "PHONE DATABASE");
}

// Items 5 and 6: the count of live keys and their numbers (nine as shipped); the ten labels
// of item 7 follow.
constexpr size_t kLiveCountItem = 4;
constexpr size_t kFirstLabelItem = kLiveCountItem + 1 + 9;

// The shipped items with `keys` as the live keys and `labels` replacing the first labels.
std::vector<std::string> WithLiveKeys(const std::vector<std::string>& keys,
                                      const std::vector<std::string>& labels = {}) {
  std::vector<std::string> items = ShippedConfigurationItems();
  std::vector<std::string> replacement = {std::to_string(keys.size())};
  replacement.insert(replacement.end(), keys.begin(), keys.end());
  replacement.insert(replacement.end(), labels.begin(), labels.end());
  items.erase(items.begin() + static_cast<long>(kLiveCountItem),
              items.begin() + static_cast<long>(kFirstLabelItem + labels.size()));
  items.insert(items.begin() + static_cast<long>(kLiveCountItem), replacement.begin(),
               replacement.end());
  return items;
}

const std::string kShippedHelpLine =
    "F1=R F2=W F3=CLEAR FIELDS F4=PURGE F5=READNEXT F6=RD# F7=TXT O/P F10=MAIN MENU";

TEST(ConfigurationTest, HelpLineListsTheLabelsOfTheLiveKeysThatHaveOne) {
  const std::vector<std::string> shippedLabels = {
      "F1=R", "F2=W", "F3=CLEAR FIELDS", "F4=PURGE", "F5=READNEXT", "F6=RD#", "F7=TXT O/P"};
  std::vector<std::string> named = shippedLabels;
  named.push_back("F8=FIND");
  struct Case {
    const char* what;
    std::vector<std::string> items;
    bool f8Live;
    std::string helpLine;
  } cases[] = {
      {"as shipped: F8 live, its label empty", ShippedConfigurationItems(), true, kShippedHelpLine},
      {"F9 live as well, its label empty too",
       WithLiveKeys({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}), true, kShippedHelpLine},
      {"a label named for F8", WithLiveKeys({"1", "2", "3", "4", "5", "6", "7", "8", "10"}, named),
       true,
       "F1=R F2=W F3=CLEAR FIELDS F4=PURGE F5=READNEXT F6=RD# F7=TXT O/P F8=FIND F10=MAIN MENU"},
      {"F8 named but not live", WithLiveKeys({"1", "2", "3", "4", "5", "6", "7", "10"}, named),
       false, kShippedHelpLine},
  };
  for (const Case& c : cases) {
    ReadTable table = ReadAll(c.items);
    ASSERT_TRUE(table.ok) << c.what << ": " << table.error;
    EXPECT_EQ(table.config.softKeyLive[8], c.f8Live) << c.what;
    EXPECT_EQ(table.config.helpLine, c.helpLine) << c.what;
    EXPECT_EQ(table.config.title, "PHONE DATABASE") << c.what;  // every later item read
  }
}

TEST(ConfigurationTest, MalformedTablesAreRefusedWithAReason) {
  std::vector<std::string> shipped = ShippedConfigurationItems();
  std::vector<std::string> tooShort(shipped.begin(), shipped.begin() + 40);
  struct Case {
    const char* what;
    std::vector<std::string> items;
  } cases[] = {
      {"too few items", tooShort},
      {"non-number colour", ShippedWith(0, {"cyan"})},
      {"live key out of range", ShippedWith(5, {"11"})},
      {"last field out of range", ShippedWith(kFirstLabelItem + 10, {"34"})},
      {"value past column 79", ShippedWith(kFirstLabelItem + 14, {"77"})},
  };
  for (const Case& c : cases) {
    ReadTable table = ReadAll(c.items);
    EXPECT_FALSE(table.ok) << c.what;
    EXPECT_FALSE(table.error.empty()) << c.what;
  }
}

// The store keeps tables 1 to 20 and takes the table number on trust; a record must hold
// the whole entry image and fit a block beside its key.
TEST(ConfigurationTest, StoreParametersMustSuitTheStoreAndTheEntry) {
  const size_t tableItem = ShippedConfigurationItems().size() - 3;
  const size_t recordItem = tableItem + 1;
  struct Case {
    size_t index;
    const char* value;
    bool ok;
  } cases[] = {
      {tableItem, "1", true},     {tableItem, "20", true},    {tableItem, "0", false},
      {tableItem, "21", false},   {tableItem, "-1", false},   {recordItem, "383", true},
      {recordItem, "1012", true}, {recordItem, "382", false}, {recordItem, "1013", false},
  };
  for (const Case& c : cases) {
    ReadTable table = ReadAll(ShippedWith(c.index, {c.value}));
    EXPECT_EQ(table.ok, c.ok) << c.index << " = " << c.value << ": " << table.error;
    if (!c.ok) {
      EXPECT_NE(table.error.find(c.index == tableItem ? "table number" : "record length"),
                std::string::npos)
          << table.error;
    }
  }
}

TEST(ConfigurationTest, EntryNeedsAllFieldsAndATenCharacterKey) {
  ReadTable table = ReadAll(ShippedConfigurationItems());
  EXPECT_TRUE(EntryShapeUsable(table.fields).Passed());
  table.fields.rows[0].width = 12;
  CheckResult<> wide = EntryShapeUsable(table.fields);
  ASSERT_FALSE(wide.Passed());
  EXPECT_EQ(wide.Reason(), "the key field must be 10 characters wide");
  table.fields.rows.pop_back();
  CheckResult<> short_ = EntryShapeUsable(table.fields);
  ASSERT_FALSE(short_.Passed());
  EXPECT_EQ(short_.Reason(), "the field table must have fields 0 to 33");
}

// The one load reads the whole table and refuses with the first reason it is unusable.
TEST(ConfigurationTest, LoadingReadsTheWholeTableOrAnswersWhyNot) {
  AppConfig config;
  FieldTable fields;
  ASSERT_TRUE(LoadConfiguration(ShippedConfigurationItems(), config, fields).Passed());
  EXPECT_EQ(config.title, "PHONE DATABASE");
  EXPECT_EQ(config.recordLength, 393);
  EXPECT_EQ(fields.LastField(), 33);

  std::vector<std::string> noTitle = ShippedConfigurationItems();
  noTitle.pop_back();
  CheckResult<> ended = LoadConfiguration(noTitle, config, fields);
  ASSERT_FALSE(ended.Passed());
  EXPECT_EQ(ended.Reason(), "configuration table ends early");

  std::vector<std::string> wideKey = ShippedConfigurationItems();
  wideKey[kFirstLabelItem + 12] = "12";  // the key field's width
  CheckResult<> wide = LoadConfiguration(wideKey, config, fields);
  ASSERT_FALSE(wide.Passed());
  EXPECT_EQ(wide.Reason(), "the key field must be 10 characters wide");
}

TEST(ConfigurationTest, BlankEntryHoldsEachFieldsWidth) {
  ReadTable table = ReadAll(ShippedConfigurationItems());
  EntryFields entry = BlankEntry(table.fields);
  ASSERT_EQ(entry.values.size(), 34u);
  EXPECT_EQ(entry[29], std::string(141, ' '));
  EXPECT_EQ(entry[0], std::string(10, ' '));
}

// Items 3 and 4 are switches: on only for the number 1.
TEST(ConfigurationTest, SwitchesAreOnOnlyForOne) {
  struct Case {
    std::string editorItem;
    bool editorEnabled;
  } cases[] = {{"1", true}, {"0", false}, {"2", false}, {"-1", false}};
  for (const Case& c : cases) {
    std::vector<std::string> items = ShippedConfigurationItems();
    items[2] = c.editorItem;
    AppConfig config;
    FieldTable fields;
    ASSERT_TRUE(LoadConfiguration(items, config, fields).Passed()) << c.editorItem;
    EXPECT_EQ(config.editorEnabled, c.editorEnabled) << c.editorItem;
    EXPECT_FALSE(config.presetKeyOn);
  }
  std::vector<std::string> preset = ShippedConfigurationItems();
  preset[3] = "1";
  preset.insert(preset.begin() + 4, "smith");
  AppConfig config;
  FieldTable fields;
  ASSERT_TRUE(LoadConfiguration(preset, config, fields).Passed());
  EXPECT_TRUE(config.presetKeyOn);
  EXPECT_EQ(config.presetKey, "smith");
  EXPECT_EQ(config.firstEditableField, 1);
}

}  // namespace
}  // namespace phonedb
