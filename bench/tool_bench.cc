// phonedb-tool's import and export against the bare writes they are made of.
//
// Usage: tool_bench [entries]   (default 5000)
//
// Writes that many entries (names, an address, two telephone numbers, a remark) through
// WriteEntry, in key order, into a fresh directory: the bare writes. Exports them as CSV and
// as vCard, and imports each export into a fresh directory of its own, which does the same
// writes plus reading the file, the checks and the look-up of each key. Both imports must give
// the same stored records as the bare writes. Every run uses the same fixed date. Each time
// is the processor time (user and system) of the shortest of three rounds, each round in fresh
// directories; beside it, that round's time on the clock, which holds what the flushes to the
// device wait for (the build flushes each change unless built with PHONEDB_SYNC=OFF).
//
// Output, one line each, µs per entry:
//   flushing on|off
//   writes <µs> <µs on the clock>
//   import csv|vcard <µs> <overhead over the writes in %> <µs on the clock>
//   export csv|vcard|text <µs> <ms for all entries> <µs on the clock>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "entry/configuration_table.h"
#include "entry/entry_image.h"
#include "entry/open_session.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"
#include "form/console_store_diagnostics.h"
#include "platform/flush.h"
#include "platform/screen_buffer.h"
#include "tool/run_tool.h"

namespace {

using namespace phonedb;
namespace fs = std::filesystem;

class FixedDate : public Clock {
 public:
  SystemDate Today() override { return {"03", "15", "1995"}; }
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "tool_bench: %s\n", what.c_str());
  std::exit(1);
}

constexpr int kRounds = 3;

double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double ClockSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Timing {
  double cpu = 1e30;  // processor time (user and system)
  double wall = 0;    // time on the clock of the same round
};

// The shortest of kRounds runs of `work` (given the round's number) in processor time (user
// and system), so that a machine busy with other work disturbs the comparison less than it
// would the time on the clock; with that round's time on the clock.
Timing Seconds(const std::function<void(int)>& work) {
  Timing best;
  for (int round = 0; round < kRounds; ++round) {
    double start = CpuSeconds();
    double startWall = ClockSeconds();
    work(round);
    double cpu = CpuSeconds() - start;
    if (cpu < best.cpu) best = {cpu, ClockSeconds() - startWall};
  }
  return best;
}

std::string Digits(std::mt19937& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + random() % 10);
  return digits;
}

// The entries, in key order: field number and text for each field given.
std::vector<std::vector<std::pair<int, std::string>>> MakeEntries(int count) {
  std::mt19937 random(20261223);
  std::vector<std::vector<std::pair<int, std::string>>> entries;
  for (int i = 0; i < count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "K%07d", i);
    entries.push_back({{0, key},
                       {1, "Lastname" + Digits(random, 4)},
                       {2, "First"},
                       {5, Digits(random, 3)},
                       {6, "Maple"},
                       {7, "Avenue"},
                       {9, "Toronto"},
                       {12, "ON"},
                       {14, "M5H 2N2"},
                       {15, "416-" + Digits(random, 3) + "-" + Digits(random, 4)},
                       {18, "905 " + Digits(random, 3) + " " + Digits(random, 4)},
                       {29, "met at the conference, call after 6"}});
  }
  return entries;
}

std::vector<std::string> StoredRecords(const std::string& directory) {
  ScreenBuffer screen;
  ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(directory, storeDiagnostics);
  if (store.OpenStore(StoreLock::kShared) != StoreStatus::kOk)
    Fail("cannot open the store in " + directory);
  std::vector<std::string> records;
  std::string key = NullKey();
  while (store.ReadNextRecord(1, key) == StoreStatus::kOk) {
    records.push_back(key + store.ExtractString(RecordStore::kRecordAreaAddress, 393));
  }
  return records;
}

// Runs the tool's command line in this process.
void RunTool(const std::vector<std::string>& args, Clock& clock) {
  std::ostringstream out;
  std::ostringstream err;
  if (RunToolCommandLine(args, out, err, clock) != 0) Fail(args[0] + " failed: " + err.str());
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
  if (count < 1) Fail("the number of entries must be 1 or more");
  char pattern[] = "tool_bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) Fail("cannot make a directory");
  const fs::path root = fs::absolute(pattern);
  // A fresh directory for every round of a job that writes.
  auto fresh = [&root](const std::string& job, int round) {
    fs::path directory = root / (job + std::to_string(round));
    fs::create_directory(directory);
    return directory.string();
  };
  FixedDate clock;
  auto entries = MakeEntries(count);

  auto bareWrites = [&](const std::string& directory) {
    ScreenBuffer screen;
    ConsoleStoreDiagnostics storeLines(screen);
    EntrySession session(storeLines, clock, directory);
    if (!LoadConfiguration(ShippedConfigurationItems(), session.config, session.fields).Passed()) {
      Fail("the configuration table cannot be read");
    }
    if (OpenSession(session) != StoreStatus::kOk) Fail("cannot open the store");
    for (const auto& sample : entries) {
      EntryFields entry = BlankEntry(session.fields);
      for (const auto& [field, text] : sample) {
        entry[field] = FitToWidth(text, session.fields[field].width);
      }
      if (WriteEntry(session, entry).status != EntryStatus::kDone) Fail("a bare write failed");
    }
  };
  std::printf("flushing %s\n", kFlushByDefault ? "on" : "off");
  Timing writes = Seconds([&](int round) { bareWrites(fresh("writes", round)); });
  const double perEntry = 1e6 / count;
  std::printf("writes %.1f %.1f\n", writes.cpu * perEntry, writes.wall * perEntry);

  const std::string source = (root / "writes0").string();
  const std::vector<std::string> expected = StoredRecords(source);
  for (const char* format : {"csv", "vcard", "text"}) {
    std::string file = (root / (std::string("entries.") + format)).string();
    Timing exported = Seconds([&](int) {
      RunTool({"export", "--directory", source, "--format", format, "--output", file}, clock);
    });
    std::printf("export %s %.1f %.0f %.1f\n", format, exported.cpu * perEntry, exported.cpu * 1000,
                exported.wall * perEntry);
    if (std::string(format) == "text") continue;
    Timing imported = Seconds([&](int round) {
      RunTool({"import", "--directory", fresh(format, round), file}, clock);
    });
    std::printf("import %s %.1f %+.0f%% %.1f\n", format, imported.cpu * perEntry,
                (imported.cpu / writes.cpu - 1) * 100, imported.wall * perEntry);
    if (StoredRecords(fresh(format, 0)) != expected) {
      Fail(std::string(format) + ": the records differ");
    }
  }
  fs::remove_all(root);
  return 0;
}
