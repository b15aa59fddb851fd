#include "output/address_export.h"

#include <gtest/gtest.h>

#include "entry/record_test_support.h"
#include "entry/text_rules.h"
#include "support/fakes.h"

namespace phonedb {
namespace {

using testing::FileExists;
using testing::ReadFile;
using testing::TempDir;

// The block needs only the field table and the entry; the file is a real one.
class AddressExportTest : public ::testing::Test {
 protected:
  void SetField(int field, const std::string& text) {
    entry[field] = FitToWidth(text, fields[field].width);
  }
  std::string Export() {
    AppendAddressBlock(dir.File("ADDRESS.TXT"), fields, entry);
    return ReadFile(dir.File("ADDRESS.TXT"));
  }

  TempDir dir;
  FieldTable fields = testing::ShippedFields();
  EntryFields entry = BlankEntry(fields);
};

TEST_F(AddressExportTest, BlankFormGivesTheFourFixedLines) {
  EXPECT_FALSE(FileExists(dir.File("ADDRESS.TXT")));
  EXPECT_EQ(Export(), "Reference: \r\nPhone: Fax: \r\nOther references: \r\n\r\n");
}

TEST_F(AddressExportTest, FilledFormGivesEveryLineInOrder) {
  SetField(0, "SMITHJ");
  SetField(19, "SMITHJ");
  SetField(1, "Smith");
  SetField(2, "John");
  SetField(3, "  Q  ");
  SetField(5, "12");
  SetField(6, "Elm   Tree");
  SetField(7, "ST.");
  SetField(8, "4");
  SetField(9, "Toronto");
  SetField(11, "GTA");
  SetField(12, "Ontario");
  SetField(14, "M5V 2T6");
  SetField(15, "416-555-1234");
  SetField(18, "416-555-9999");
  SetField(20, "JONESB");
  SetField(28, "LAST");
  SetField(29, "met at the fair");
  SetField(30, "Wednesday");
  SetField(31, "March");
  SetField(32, "15");
  SetField(33, "1995");
  EXPECT_EQ(Export(),
            "Reference: SMITHJ (SMITHJ)\r\n"
            "John Q Smith\r\n"
            "12 Elm   Tree ST. #4\r\n"
            "Toronto GTA\r\n"
            "Ontario M5V 2T6\r\n"
            "Phone: 416-555-1234 Fax: 416-555-9999\r\n"
            "Other references: JONESB LAST\r\n"
            "met at the fair\r\n"
            "Wednesday March 15 1995\r\n"
            "\r\n");
}

TEST_F(AddressExportTest, StreetLineWithAndWithoutApartment) {
  SetField(5, "12");
  SetField(6, "Elm");
  std::string withoutApt = Export();
  EXPECT_NE(withoutApt.find("\r\n12 Elm \r\n"), std::string::npos) << withoutApt;
  SetField(8, "7");
  std::string both = Export();
  EXPECT_NE(both.find("\r\n12 Elm #7\r\n", withoutApt.size()), std::string::npos) << both;
}

TEST_F(AddressExportTest, KeyTypedButNeverWrittenHasNoParentheses) {
  SetField(0, "abc");
  EXPECT_EQ(Export().substr(0, 17), "Reference: abc \r\n");
}

TEST_F(AddressExportTest, TwoExportsAppendTwoIdenticalBlocks) {
  SetField(0, "K1");
  SetField(19, "K1");
  SetField(1, "Doe");
  std::string once = Export();
  std::string twice = Export();
  EXPECT_EQ(twice, once + once);
  EXPECT_EQ(once.substr(0, 18), "Reference: K1 (K1)");
}

}  // namespace
}  // namespace phonedb
