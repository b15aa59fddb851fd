#include "output/address_export.h"

#include <gtest/gtest.h>

#include "support/program_fixture.h"

namespace phonedb {
namespace {

using testing::FileExists;
using testing::ProgramFixture;
using testing::ReadFile;

class AddressExportTest : public ::testing::Test {
 protected:
  std::string Export() {
    AppendAddressBlock(f.program->PathOf("ADDRESS.TXT"), f.program->fields, f.program->entry);
    return ReadFile(f.dir.File("ADDRESS.TXT"));
  }
  ProgramFixture f;
};

TEST_F(AddressExportTest, BlankFormGivesTheFourFixedLines) {
  EXPECT_FALSE(FileExists(f.dir.File("ADDRESS.TXT")));
  EXPECT_EQ(Export(), "Reference: \r\nPhone: Fax: \r\nOther references: \r\n\r\n");
}

TEST_F(AddressExportTest, FilledFormGivesEveryLineInOrder) {
  f.SetField(0, "SMITHJ");
  f.SetField(19, "SMITHJ");
  f.SetField(1, "Smith");
  f.SetField(2, "John");
  f.SetField(3, "  Q  ");
  f.SetField(5, "12");
  f.SetField(6, "Elm   Tree");
  f.SetField(7, "ST.");
  f.SetField(8, "4");
  f.SetField(9, "Toronto");
  f.SetField(11, "GTA");
  f.SetField(12, "Ontario");
  f.SetField(14, "M5V 2T6");
  f.SetField(15, "416-555-1234");
  f.SetField(18, "416-555-9999");
  f.SetField(20, "JONESB");
  f.SetField(28, "LAST");
  f.SetField(29, "met at the fair");
  f.SetField(30, "Wednesday");
  f.SetField(31, "March");
  f.SetField(32, "15");
  f.SetField(33, "1995");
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
  f.SetField(5, "12");
  f.SetField(6, "Elm");
  std::string withoutApt = Export();
  EXPECT_NE(withoutApt.find("\r\n12 Elm \r\n"), std::string::npos) << withoutApt;
  f.SetField(8, "7");
  std::string both = Export();
  EXPECT_NE(both.find("\r\n12 Elm #7\r\n", withoutApt.size()), std::string::npos) << both;
}

TEST_F(AddressExportTest, KeyTypedButNeverWrittenHasNoParentheses) {
  f.SetField(0, "abc");
  EXPECT_EQ(Export().substr(0, 17), "Reference: abc \r\n");
}

TEST_F(AddressExportTest, TwoExportsAppendTwoIdenticalBlocks) {
  f.SetField(0, "K1");
  f.SetField(19, "K1");
  f.SetField(1, "Doe");
  std::string once = Export();
  std::string twice = Export();
  EXPECT_EQ(twice, once + once);
  EXPECT_EQ(once.substr(0, 18), "Reference: K1 (K1)");
}

}  // namespace
}  // namespace phonedb
