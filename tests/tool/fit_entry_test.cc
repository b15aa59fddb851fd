// FitEntryInto: an entry fitted into a FittedEntry that held another comes out as FitEntry
// makes it, whatever the other left behind (longer values, reports, refusals).
#include "tool/formats/fit_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry_image.h"
#include "entry/record_test_support.h"

namespace phonedb {
namespace {

struct Named {
  const char* name;
  IncomingEntry incoming;
};

std::vector<Named> Entries(const FieldTable& fields) {
  auto blank = [&fields] {
    IncomingEntry incoming;
    incoming.texts.resize(fields.rows.size());
    return incoming;
  };
  IncomingEntry full = blank();
  full.texts[kKeyField] = " anna";
  full.texts[kLastNameField] = "Featherstonehaugh-Smythe-Worthington";
  full.texts[kFirstNameField] = "Anna Maria Magdalena";
  full.texts[kCityField] = "Kraków";
  full.texts[kStreetNameField] = "Maple\r\nAvenue";
  full.texts[kFirstAssociatedKeyField] = "BOB";
  full.numbers = {{"416-555-1234", NumberKind::kHome, "home", false},
                  {"+47 912 34 567", NumberKind::kCell, "cell", false}};
  full.misc = {{MiscKind::kNote, "NOTE", "met at the conference\nin “Toronto”"},
               {MiscKind::kEmail, "EMAIL", "anna@example.com"}};
  full.leftOut = {"PHOTO"};
  full.problems = {"line 7: ORG: a value that is not UTF-8, left out"};

  IncomingEntry small = blank();
  small.texts[kLastNameField] = "Lee";

  IncomingEntry empty = blank();

  IncomingEntry crowded = blank();
  crowded.texts[kLastNameField] = "Ng";
  for (int i = 0; i < 8; ++i) {
    crowded.misc.push_back(
        {MiscKind::kOrganisation, "ORG", std::string(30, static_cast<char>('a' + i))});
  }
  return {{"full", full}, {"small", small}, {"empty", empty}, {"crowded", crowded}};
}

TEST(FitEntryIntoTest, GivesWhatFitEntryGivesWhateverWasThere) {
  const FieldTable fields = testing::ShippedFields();
  const std::vector<Named> entries = Entries(fields);
  for (bool strict : {false, true}) {
    for (const Named& before : entries) {
      for (const Named& after : entries) {
        SCOPED_TRACE(std::string(before.name) + " then " + after.name +
                     (strict ? " (strict)" : ""));
        FittedEntry reused;
        FitEntryInto(before.incoming, fields, strict, reused);
        FitEntryInto(after.incoming, fields, strict, reused);
        const FittedEntry fresh = FitEntry(after.incoming, fields, strict);
        EXPECT_EQ(reused.entry.values, fresh.entry.values);
        EXPECT_EQ(reused.reports, fresh.reports);
        EXPECT_EQ(reused.refusals, fresh.refusals);
      }
    }
  }
}

// The cases above are worth comparing: fitting changes them, reports and refuses.
TEST(FitEntryIntoTest, TheEntriesComparedAreFittedEachItsOwnWay) {
  const FieldTable fields = testing::ShippedFields();
  const std::vector<Named> entries = Entries(fields);
  const FittedEntry full = FitEntry(entries[0].incoming, fields, false);
  EXPECT_FALSE(full.reports.empty());
  EXPECT_EQ(full.entry[kPhoneFields[0]].substr(0, 10), "4165551234");
  EXPECT_FALSE(FitEntry(entries[0].incoming, fields, true).refusals.empty());
  EXPECT_TRUE(FitEntry(entries[1].incoming, fields, true).refusals.empty());
  EXPECT_NE(FitEntry(entries[3].incoming, fields, false).reports, full.reports);
}

}  // namespace
}  // namespace phonedb
