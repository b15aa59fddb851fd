#include "output/listing.h"

#include "core/text_rules.h"
#include "entry/entry_image.h"

namespace phonedb {

namespace {

std::string FieldPiece(const FieldTable& fields, const EntryFields& entry, int field) {
  const FieldDef& def = fields[field];
  const std::string& value = entry[field];
  if (field == kKeyField) return def.caption + " = " + value + "\r";
  if (value == std::string(def.width, ' ')) return "";
  return TrimBlanks(def.caption + " = " + value) + "\r";
}

void Prompt(Program& program, PrintRun& run) {
  program.console.Write("Hit any key to continue or X to quit >");
  run.quitKey = UpperCased(program.keyboard.WaitKey());
  if (run.quitKey != "X") {
    program.console.NewLine();
    program.console.NewLine();
  }
}

void FallBackToScreen(Program& program, PrintRun& run) {
  program.console.WriteLine("Check the printer.");
  program.console.WriteLine("Printing on CRT...");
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

std::vector<std::string> BuildListing(const FieldTable& fields, const EntryFields& entry) {
  std::vector<std::string> chunks(1);
  for (int field = 0; field <= fields.LastField(); ++field) {
    std::string piece = FieldPiece(fields, entry, field);
    std::string* chunk = &chunks.back();
    // A piece always goes into an empty chunk, so none is ever lost or loops.
    if (!chunk->empty() && chunk->size() + piece.size() > kMaxChunkLength) {
      chunk = &chunks.emplace_back();
    }
    *chunk += piece;
  }
  chunks.emplace_back("\r");
  return chunks;
}

void OutputListing(Program& program, PrintRun& run) {
  if (run.printOnScreen) {
    Prompt(program, run);
    if (run.quitKey == "X") return;
  }
  for (const std::string& chunk : run.listingChunks) {
    if (!run.printOnScreen && !program.printer.Send(chunk)) {
      FallBackToScreen(program, run);
      Prompt(program, run);
      if (run.quitKey == "X") return;
    }
    if (run.printOnScreen) ShowChunk(program.console, chunk);
  }
}

}  // namespace phonedb
