// Keeping a directory in a real terminal: entries typed and written, the program left and
// started again, the entries read back by key and in key order, one purged.
#include <gtest/gtest.h>

#include <ctime>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"

namespace phonedb::e2e {
namespace {

struct Typed {
  std::string key, lastName, building, street, streetType, phone;
  // What the form shows after the entry was written and read back.
  std::string shownKey, shownBuilding, shownStreetType, shownPhone;
};

const std::vector<Typed>& Entries() {
  static const std::vector<Typed> entries = {
      {"jones", "Jones", "0012", "Main", "Ave", "(416) 555-1234", "JONES", "12", "Ave.",
       "416-555-1234"},
      {"adams", "Adams", "7B", "King", "b", "905 555 0000", "ADAMS", "7", "Blvd.", "905-555-0000"},
      {"brown", "Brown", "", "Queen", "", "", "BROWN", "", "", ""},
  };
  return entries;
}

// Today as the entry date shows it: weekday and month names padded to 9, the day without
// a leading zero, the year.
struct Today {
  std::string weekday, month, day, year;
};
Today Now() {
  static const char* days[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                               "Thursday", "Friday", "Saturday"};
  static const char* months[] = {"January",   "February", "March",    "April",
                                 "May",       "June",     "July",     "August",
                                 "September", "October",  "November", "December"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {days[local.tm_wday], months[local.tm_mon], std::to_string(local.tm_mday),
          std::to_string(local.tm_year + 1900)};
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

void WriteEntry(TmuxSession& session, const Typed& entry) {
  session.Press({"F3"});
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Fields cleared")) << session.Capture().Dump();
  // F3 kept the key: blank it and type the new one.
  RetypeKey(session, entry.key);
  TypeInto(session, 1, entry.lastName);
  TypeInto(session, 5, entry.building);
  TypeInto(session, 6, entry.street);
  TypeInto(session, 7, entry.streetType);
  TypeInto(session, 15, entry.phone);
  session.Press({"F2"});
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Written")) << session.Capture().Dump();
}

void ExpectShown(const Screen& screen, const Typed& entry, const Today& today) {
  EXPECT_EQ(screen.Text(3, 8, 10), Padded(entry.shownKey, 10)) << screen.Dump();
  EXPECT_EQ(screen.Text(6, 14, 26), Padded(entry.lastName, 26));
  EXPECT_EQ(screen.Text(8, 16, 7), Padded(entry.shownBuilding, 7));
  EXPECT_EQ(screen.Text(8, 41, 38), Padded(entry.street, 38));
  EXPECT_EQ(screen.Text(9, 41, 20), Padded(entry.shownStreetType, 20));
  EXPECT_EQ(screen.Text(14, 17, 23), Padded(entry.shownPhone, 23));
  EXPECT_EQ(screen.Text(16, 22, 10), Padded(entry.shownKey, 10));
  EXPECT_EQ(screen.Text(23, 34, 9), Padded(today.weekday, 9));
  EXPECT_EQ(screen.Text(23, 51, 9), Padded(today.month, 9));
  EXPECT_EQ(screen.Text(23, 66, 2), Padded(today.day, 2));
  EXPECT_EQ(screen.Text(23, 75, 4), today.year);
}

TEST(KeepingEntriesEndToEndTest, EntriesSurviveARestartAndReadBackAsWritten) {
  const Today today = Now();
  TmuxSession first;
  ASSERT_NO_FATAL_FAILURE(StartAtForm(first));
  for (const Typed& entry : Entries()) ASSERT_NO_FATAL_FAILURE(WriteEntry(first, entry));
  first.Press({"F10"});
  ASSERT_TRUE(first.WaitForTextAt(16, 29, kMenuPrompt)) << first.Capture().Dump();
  first.Type("3");
  ASSERT_EQ(first.WaitForExit(), 0);

  SessionOptions again;
  again.workDir = first.WorkDir();
  TmuxSession second(again);
  ASSERT_NO_FATAL_FAILURE(StartAtForm(second));
  // F1 by key, typed in lower case.
  second.Type("jones");
  second.Press({"F1"});
  ASSERT_TRUE(second.WaitForTextAt(3, 55, "Read successfully")) << second.Capture().Dump();
  ExpectShown(second.Capture(), Entries()[0], today);

  // F5 from a blank key visits the entries in key order.
  RetypeKey(second, "");
  for (int index : {1, 2, 0}) {
    second.Press({"F5"});
    ASSERT_TRUE(second.WaitForTextAt(3, 8, Padded(Entries()[index].shownKey, 10)))
        << second.Capture().Dump();
    ASSERT_TRUE(second.WaitForTextAt(3, 55, "Readnext successful")) << second.Capture().Dump();
    ExpectShown(second.Capture(), Entries()[index], today);
  }
  second.Press({"F5"});
  ASSERT_TRUE(second.WaitForTextAt(3, 55, "Readnext not successful")) << second.Capture().Dump();

  // Purge BROWN; it is gone for F1 afterwards.
  RetypeKey(second, "brown");
  second.Press({"F4"});
  ASSERT_TRUE(second.WaitForTextAt(3, 55, "Record purged.")) << second.Capture().Dump();
  second.Press({"F1"});
  ASSERT_TRUE(second.WaitForTextAt(3, 55, "Read not successful")) << second.Capture().Dump();
  second.Press({"F10"});
  ASSERT_TRUE(second.WaitForTextAt(16, 29, kMenuPrompt));
  second.Type("3");
  EXPECT_EQ(second.WaitForExit(), 0);
}

}  // namespace
}  // namespace phonedb::e2e
