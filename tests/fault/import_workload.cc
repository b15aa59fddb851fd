#include "fault/import_workload.h"

#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "tool/run_tool.h"

namespace phonedb::testing {

namespace {

struct FixedDate : Clock {
  SystemDate Today() override { return {"12", "23", "2026"}; }
};

}  // namespace

namespace {

// A vCard file of cards given as UID (or none), name and number (or none).
template <size_t kCount>
std::string CardsFile(const char* const (&cards)[kCount][3]) {
  std::string text;
  for (const auto& card : cards) {
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    if (*card[0] != '\0') text += std::string("UID:") + card[0] + "\r\n";
    text += std::string("FN:") + card[1] + "\r\n";
    if (*card[2] != '\0') text += std::string("TEL;TYPE=CELL:") + card[2] + "\r\n";
    text += "EMAIL:" + std::string(card[1]).substr(0, 2) + "@example.org\r\nEND:VCARD\r\n";
  }
  return text;
}

}  // namespace

std::string ImportWorkloadCards() {
  const char* const cards[][3] = {
      {"urn:uuid:1", "Anna Smith", "416-555-0101"},
      {"", "Bo Smith", "416-555-0102"},
      {"urn:uuid:3", "Cy Lee", "+47 912 34 567"},
      {"", "Di Lee", "416-555-0101"},
      {"urn:uuid:5", "Ed Smith", ""},
      {"", "Flo Nguyen", "905-555-0199"},
  };
  return CardsFile(cards);
}

std::vector<std::string> ImportWorkloadKeys() {
  return {"LEE", "LEE2", "NGUYEN", "SMITH", "SMITH2", "SMITH3"};
}

std::string ImportWorkloadMoreCards() {
  // Keys before every key of the first file: a run of their own at the end of import-keys.txt.
  const char* const cards[][3] = {
      {"urn:uuid:7", "Al Brown", "416-555-0107"},
      {"", "Bea Adams", "416-555-0108"},
      {"", "Cal Brown", ""},
  };
  return CardsFile(cards);
}

std::vector<std::string> ImportWorkloadAllKeys() {
  return {"ADAMS", "BROWN", "BROWN2", "LEE", "LEE2", "NGUYEN", "SMITH", "SMITH2", "SMITH3"};
}

int ImportCardsFile(const std::string& directory, const std::string& file) {
  FixedDate clock;
  std::ostringstream out;
  std::ostringstream err;
  return RunToolCommandLine({"import", "--directory", directory, file}, out, err, clock);
}

void RunImportWorkload(const std::string& directory, Progress& progress) {
  // Writing the cards is before the first step: a stop there leaves a directory without a
  // store.
  const std::string file = directory + "/cards.vcf";
  const std::string more = directory + "/more.vcf";
  std::ofstream(file, std::ios::binary) << ImportWorkloadCards();
  std::ofstream(more, std::ios::binary) << ImportWorkloadMoreCards();
  for (int step = 0; step < kImportWorkloadSteps; ++step) {
    progress.Begin(step);
    if (ImportCardsFile(directory, step < 2 ? file : more) != 0) {
      WorkloadFailed("an import failed");
    }
    progress.End(step);
  }
}

}  // namespace phonedb::testing
