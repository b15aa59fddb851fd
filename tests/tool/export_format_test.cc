// The table of export formats: each format has one row, found by its name and by itself.
#include "tool/formats/export_format.h"

#include <gtest/gtest.h>

#include <set>

namespace phonedb {
namespace {

TEST(ExportFormatTest, EachFormatHasOneRowFoundByNameAndByFormat) {
  std::set<ExportFormat> formats;
  std::set<std::string_view> names;
  for (const ExportFormatRow& row : ExportFormats()) {
    EXPECT_TRUE(formats.insert(row.format).second) << row.name;
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_EQ(ExportFormatNamed(row.name), row.format) << row.name;
    EXPECT_EQ(ExportFormatOf(row.format).name, row.name);
  }
  EXPECT_EQ(names, (std::set<std::string_view>{"csv", "vcard", "text"}));
}

TEST(ExportFormatTest, NamesOutsideTheTableAreNoFormat) {
  for (std::string_view name : {"", "pdf", "CSV", "vcard ", "txt"}) {
    EXPECT_FALSE(ExportFormatNamed(name).has_value()) << name;
  }
}

}  // namespace
}  // namespace phonedb
