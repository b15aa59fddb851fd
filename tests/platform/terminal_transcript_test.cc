#include "platform/terminal_transcript.h"

#include <gtest/gtest.h>

#include "platform/terminal_console.h"

namespace phonedb {
namespace {

using Lines = std::vector<std::string>;

TEST(TerminalTranscriptTest, ContinuedWritesShareALineAndMovesStartNewOnes) {
  TerminalTranscript transcript;
  transcript.Wrote("Writing...", 3, 55, 3, 65);
  transcript.Wrote("more", 3, 65, 3, 69);
  transcript.Wrote("elsewhere", 10, 1, 10, 10);
  transcript.LineEnded();
  transcript.Wrote("next", 11, 1, 11, 5);
  EXPECT_EQ(transcript.Lines(), (Lines{"Writing...more", "elsewhere", "next"}));
}

TEST(TerminalTranscriptTest, BlankTextIsLeftOutAndResetForgets) {
  TerminalTranscript transcript;
  transcript.Wrote("   ", 3, 55, 3, 58);
  transcript.Wrote("kept  ", 4, 1, 4, 7);
  EXPECT_EQ(transcript.Lines(), Lines{"kept"});
  transcript.Reset();
  EXPECT_EQ(transcript.Lines(), Lines{});
}

// The console keeps the transcript even before it has a terminal, so what it would print
// again can be checked against its own screen model.
TEST(TerminalTranscriptTest, ConsoleKeepsWhatWasWrittenSinceTheScreenWasCleared) {
  TerminalConsole console;
  console.Locate(13, 34);
  console.Write("INITIALIZING...");
  console.Clear();
  console.Locate(1, 1);
  console.WriteLine("Database file cannot be opened");
  EXPECT_EQ(console.LastLines(), Lines{"Database file cannot be opened"});
  EXPECT_EQ(console.Model().TrimmedRow(1), "Database file cannot be opened");
}

TEST(TerminalTranscriptTest, ZonedDiagnosticIsPrintedAsItsScreenRow) {
  TerminalConsole console;
  console.Locate(5, 1);
  console.WriteZoned({"failure in blt", ConsoleNumber(3074), ConsoleNumber(2048), ConsoleNumber(-1),
                      ConsoleNumber(-1), ConsoleNumber(0)});
  // The name fills its zone, so the last number goes on to the next row.
  EXPECT_EQ(console.LastLines(),
            (Lines{console.Model().TrimmedRow(5), console.Model().TrimmedRow(6)}));
  EXPECT_EQ(console.Model().Text(5, 29, 6), " 3074 ");
  console.PrepareForKey();  // not started: only forgets
  EXPECT_EQ(console.LastLines(), Lines{});
}

}  // namespace
}  // namespace phonedb
