// Which numbers of other programs' files the entry's number fields take.
#include "tool/formats/number_text.h"

#include <gtest/gtest.h>

namespace phonedb {
namespace {

TEST(NumberTextTest, OnlyTenNorthAmericanDigitsAreTaken) {
  struct Case {
    const char* text;
    const char* digits;  // nullptr: not a North American number
  };
  const Case cases[] = {
      {"416-555-1234", "4165551234"},
      {"(416) 555-1234", "4165551234"},
      {"+1 416 555 1234", "4165551234"},
      {"+1-416-555-1234", "4165551234"},
      {"1-800-555-0199", "8005550199"},
      {"tel:+1-416-555-1234", "4165551234"},
      {"  416.555.1234  ", "4165551234"},
      {"+45 32 12 34 56", nullptr},
      {"+47 912 34 567", nullptr},
      {"0045 32 12 34 56", nullptr},
      {"0612 345 678", nullptr},
      {"1234567890", nullptr},
      {"212-555-0199 ext 22", nullptr},
      {"tel:+1-212-555-0199;ext=22", nullptr},
      {"555-1234", nullptr},
      {"+1 555 1234", nullptr},
      {"416-555-12345", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<std::string> digits = NorthAmericanDigits(c.text);
    if (c.digits == nullptr) {
      EXPECT_FALSE(digits.has_value()) << *digits;
    } else {
      ASSERT_TRUE(digits.has_value());
      EXPECT_EQ(*digits, c.digits);
    }
  }
}

TEST(NumberTextTest, LabelsAreOneWordAndNameTheirKind) {
  struct Case {
    const char* text;
    const char* label;
    NumberKind kind;
  };
  const Case cases[] = {
      {"Mobile", "mobile", NumberKind::kCell},
      {"Work Fax", "work-fax", NumberKind::kFax},
      {"  Home ", "home", NumberKind::kHome},
      {"Business", "business", NumberKind::kWork},
      {"Assistant's", "assistants", NumberKind::kOther},
      {"iPhone", "iphone", NumberKind::kCell},
      {"", "tel", NumberKind::kOther},
      {"***", "tel", NumberKind::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(NumberLabel(c.text), c.label);
    EXPECT_EQ(KindOfLabel(NumberLabel(c.text)), c.kind);
  }
  EXPECT_EQ(NumberAsWritten(" tel:+47 912 34 567 "), "+47 912 34 567");
  // The tool's own files hold any ten digits, as F2 stores them.
  EXPECT_EQ(NorthAmericanDigits("041-655-5123", true), "0416555123");
  EXPECT_FALSE(NorthAmericanDigits("+45 32 12 34 56", true));
}

}  // namespace
}  // namespace phonedb
