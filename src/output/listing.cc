#include "output/listing.h"

#include "entry/text_rules.h"

namespace phonedb {

namespace {

void Prompt(ScreenSession& screen, PrintRun& run) {
  screen.console.Write("Hit any key to continue or X to quit >");
  run.quitKey = UpperCased(screen.keyboard.WaitKey());
  if (run.quitKey != "X") {
    screen.console.NewLine();
    screen.console.NewLine();
  }
}

void FallBackToScreen(ScreenSession& screen, PrintRun& run) {
  screen.console.WriteLine("Check the printer.");
  screen.console.WriteLine("Printing on CRT...");
  run.printOnScreen = true;
}

// On the screen a carriage return ends the line.
void ShowChunk(Console& console, const std::string& chunk) {
  size_t start = 0;
  for (size_t end; (end = chunk.find('\r', start)) != std::string::npos; start = end + 1) {
    console.Write(std::string_view(chunk).substr(start, end - start));
    console.NewLine();
  }
  console.Write(std::string_view(chunk).substr(start));
}

}  // namespace

void OutputListing(ScreenSession& screen, PrintRun& run) {
  if (run.printOnScreen) {
    Prompt(screen, run);
    if (run.quitKey == "X") return;
  }
  for (const std::string& chunk : run.listingChunks) {
    if (!run.printOnScreen && !screen.printer.Send(chunk)) {
      FallBackToScreen(screen, run);
      Prompt(screen, run);
      if (run.quitKey == "X") return;
    }
    if (run.printOnScreen) ShowChunk(screen.console, chunk);
  }
}

}  // namespace phonedb
