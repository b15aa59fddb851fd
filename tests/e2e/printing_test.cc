// Menu choice 2 in a real terminal with no printer device: the listing falls back to the
// screen, one entry after each prompt. F6 and F7 from the form on the same entries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"

namespace phonedb::e2e {
namespace {

constexpr char kEntryPrompt[] = "Hit any key to continue or X to quit >";

bool PrinterPresent() {
  struct stat info;
  return stat(PHONEDB_PRINTER_DEVICE, &info) == 0;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// From position 1 of KEY: a fresh key and a telephone number, written with F2.
void WriteEntry(TmuxSession& session, const std::string& key, const std::string& phone) {
  RetypeKey(session, key);
  session.Press(std::vector<std::string>(15, "Down"));
  session.Press(std::vector<std::string>(23, "DC"));
  session.Type(phone);
  session.Press(std::vector<std::string>(15, "Up"));
  session.Press({"F2"});
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Written")) << session.Capture().Dump();
}

class PrintingEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PrinterPresent()) GTEST_SKIP() << PHONEDB_PRINTER_DEVICE << " exists on this machine";
    ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
    ASSERT_NO_FATAL_FAILURE(WriteEntry(session, "CAROL", "4165550003"));
    ASSERT_NO_FATAL_FAILURE(WriteEntry(session, "ALICE", "4165550001"));
    ASSERT_NO_FATAL_FAILURE(WriteEntry(session, "BOB", "4165550001"));
  }
  TmuxSession session;
};

TEST_F(PrintingEndToEndTest, WithoutAPrinterEveryEntryIsShownAfterAPrompt) {
  session.Press({"F10"});
  ASSERT_TRUE(session.WaitForTextAt(16, 29, kMenuPrompt)) << session.Capture().Dump();
  session.Type("2");
  ASSERT_TRUE(session.WaitForText(kEntryPrompt)) << session.Capture().Dump();
  Screen screen = session.Capture();
  EXPECT_EQ(screen.Row(1), "Searching for records...") << screen.Dump();
  EXPECT_EQ(screen.Row(2), "Check the printer.");
  EXPECT_EQ(screen.Row(3), "Printing on CRT...");
  EXPECT_EQ(screen.Row(4), kEntryPrompt);
  EXPECT_EQ(screen.ColourAt(1, 1), 7);
  for (const char* key : {"ALICE", "BOB", "CAROL"}) {
    session.Type(" ");
    ASSERT_TRUE(session.WaitForText(std::string("THIS RECORD'S KEY = ") + key))
        << session.Capture().Dump();
  }
  ASSERT_TRUE(session.WaitForText("All records printed.")) << session.Capture().Dump();
  ASSERT_TRUE(session.WaitForText("Hit any key to continue >")) << session.Capture().Dump();
  screen = session.Capture();
  EXPECT_TRUE(screen.Contains("PHONE LINE 1 = 416-555-0003")) << screen.Dump();
  session.Type(" ");
  ASSERT_TRUE(session.WaitForTextAt(16, 29, kMenuPrompt)) << session.Capture().Dump();
  session.Type("3");
  EXPECT_EQ(session.WaitForExit(), 0);
}

TEST_F(PrintingEndToEndTest, F6CyclesThroughANumbersEntriesAndF7ExportsTheForm) {
  RetypeKey(session, "4165550001");
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    session.Press({"F6"});
    ASSERT_TRUE(session.WaitForTextAt(3, 55, "Read successful")) << session.Capture().Dump();
    shown.push_back(session.Capture().Text(16, 22, 5));
    EXPECT_EQ(session.Capture().Text(3, 8, 10), "4165550001");
    session.Press({"Up"});  // a key between the two F6 blanks the message
    ASSERT_TRUE(session.WaitForTextAt(3, 55, "               ")) << session.Capture().Dump();
  }
  EXPECT_NE(shown[0], shown[1]);
  EXPECT_EQ(shown[2], shown[0]);

  session.Press({"F7"});
  ASSERT_TRUE(session.WaitForTextAt(3, 55, "Fields put in Address.txt"))
      << session.Capture().Dump();
  std::string exported = ReadWhole(session.File("ADDRESS.TXT"));
  std::string key = shown[2][0] == 'A' ? "ALICE" : "BOB";
  EXPECT_EQ(exported.substr(0, exported.find("\r\n") + 2),
            "Reference: 4165550001 (" + key + ")\r\n")
      << exported;
  session.Press({"F10"});
  ASSERT_TRUE(session.WaitForTextAt(16, 29, kMenuPrompt));
  session.Type("3");
  EXPECT_EQ(session.WaitForExit(), 0);
}

}  // namespace
}  // namespace phonedb::e2e
