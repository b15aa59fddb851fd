// phonedb-tool sync against the bare writes it is made of.
//
// Usage: sync_bench [entries]   (default 5000)
//
// Writes that many entries through WriteEntry into a fresh directory, syncs them into an empty
// vdir (the first sync: a card file each), then times:
//   - a sync with nothing to do (every entry and every card file read and hashed, nothing
//     written);
//   - 100 bare writes (WriteEntry of 100 changed entries), the yardstick, as the build
//     makes them and with each change flushed to the disk;
//   - a sync of 100 changes: 50 entries changed in the store and 50 card files changed in the
//     vdir since the last sync (50 cards merged and written, 50 entries written through the
//     import's checks).
// Each time is the shortest of three rounds on the clock (wall time: a sync mostly waits for
// files); every round changes other entries and cards. Every run uses the same fixed date.
//
// Output, one line each:
//   first sync <ms>
//   sync nothing to do <ms>
//   bare writes 100 <ms>
//   bare writes 100 flushed <ms>     (each change flushed to the disk, as the sync's are)
//   sync 100 changed <ms> <times the bare writes> <times the flushed bare writes>
// (fewer than 100 below 600 entries).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "entry/configuration_table.h"
#include "entry/entry_image.h"
#include "entry/open_session.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"
#include "form/console_store_diagnostics.h"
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
  std::fprintf(stderr, "sync_bench: %s\n", what.c_str());
  std::exit(1);
}

constexpr int kRounds = 3;
constexpr int kChanged = 100;

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Key(int n) {
  char key[16];
  std::snprintf(key, sizeof key, "K%07d", n);
  return key;
}

// Writes entries `keys` with first name `firstName` through WriteEntry, as F2 writes them.
// With `flushed`, each change reaches the disk before it ends, as the sync's changes do.
void WriteEntries(const std::string& directory, const std::vector<int>& keys,
                  const std::string& firstName, Clock& clock, bool flushed = false) {
  ScreenBuffer screen;
  ConsoleStoreDiagnostics storeLines(screen);
  EntrySession session(storeLines, clock, directory);
  if (!LoadConfiguration(ShippedConfigurationItems(), session.config, session.fields).Passed()) {
    Fail("the configuration table cannot be read");
  }
  if (OpenSession(session) != StoreStatus::kOk) Fail("cannot open the store");
  session.store.SyncChanges(flushed);
  for (int n : keys) {
    const std::string digits = std::to_string(1000000 + n).substr(1);
    const std::vector<std::pair<int, std::string>> fields = {{0, Key(n)},
                                                             {1, "Lastname" + digits},
                                                             {2, firstName},
                                                             {5, "12"},
                                                             {6, "Maple"},
                                                             {7, "Avenue"},
                                                             {9, "Toronto"},
                                                             {12, "ON"},
                                                             {14, "M5H 2N2"},
                                                             {15, "4165" + digits},
                                                             {29, "met at the conference"}};
    EntryFields entry = BlankEntry(session.fields);
    for (const auto& [field, text] : fields) {
      entry[field] = FitToWidth(text, session.fields[field].width);
    }
    if (WriteEntry(session, entry).status != EntryStatus::kDone) Fail("a bare write failed");
  }
  session.store.CloseFile();
}

std::string Sync(const std::string& directory, const std::string& vdir, Clock& clock) {
  std::ostringstream out;
  std::ostringstream err;
  if (RunToolCommandLine({"sync", "--directory", directory, vdir}, out, err, clock) != 0) {
    Fail("the sync failed: " + err.str());
  }
  return out.str();
}

void ChangeCard(const std::string& path, const std::string& firstName) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string card = bytes.str();
  size_t at = card.find(";First");
  if (at == std::string::npos) Fail("no first name in " + path);
  card.replace(at + 1, card.find(';', at + 1) - at - 1, firstName);
  std::ofstream(path, std::ios::binary) << card;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
  // 100 changes from 600 entries on; fewer in a smaller directory (CI runs every benchmark
  // once on a tiny one).
  const int changes = std::min(kChanged, count / (2 * kRounds)) / 2 * 2;
  if (changes < 2) Fail("the number of entries must be 12 or more");
  char pattern[] = "sync_bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) Fail("cannot make a directory");
  const fs::path root = fs::absolute(pattern);
  const std::string directory = (root / "entries").string();
  const std::string vdir = (root / "cards").string();
  fs::create_directory(directory);
  fs::create_directory(vdir);
  FixedDate clock;
  std::vector<int> all;
  all.reserve(static_cast<size_t>(count));
  for (int n = 0; n < count; ++n) all.push_back(n);
  WriteEntries(directory, all, "First", clock);

  std::printf("first sync %.0f\n", Seconds([&] { Sync(directory, vdir, clock); }) * 1000);
  const std::string nothing =
      "entries written 0, purged 0; cards written 0, removed 0; conflicts 0\n";
  double idle = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    idle = std::min(idle, Seconds([&] {
                      if (Sync(directory, vdir, clock) != nothing) Fail("a second sync did work");
                    }));
  }
  std::printf("sync nothing to do %.0f\n", idle * 1000);

  // Each round takes entries of its own: the bare writes from the top, the changed entries and
  // cards from the bottom.
  double bare = 1e30;
  double flushed = 1e30;
  double changed = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<int> written;
    written.reserve(static_cast<size_t>(changes));
    for (int i = 0; i < changes; ++i) written.push_back(count - 1 - round * changes - i);
    bare = std::min(bare, Seconds([&] { WriteEntries(directory, written, "Bare", clock); }));
    flushed = std::min(flushed,
                       Seconds([&] { WriteEntries(directory, written, "Flushed", clock, true); }));
    Sync(directory, vdir, clock);
    std::vector<int> entries;
    for (int i = 0; i < changes / 2; ++i) {
      int n = round * changes + 2 * i;
      entries.push_back(n);
      ChangeCard(vdir + "/phonedb-" + Key(n + 1) + ".vcf", "Card" + std::to_string(round));
    }
    WriteEntries(directory, entries, "Entry" + std::to_string(round), clock);
    changed = std::min(changed, Seconds([&] {
                         std::string said = Sync(directory, vdir, clock);
                         const std::string half = std::to_string(changes / 2);
                         std::string expected = "entries written " + half;
                         expected += ", purged 0; cards written " + half;
                         if (said.find(expected) == std::string::npos) {
                           Fail("the sync of changes did other work: " + said);
                         }
                       }));
  }
  std::printf("bare writes %d %.1f\n", changes, bare * 1000);
  std::printf("bare writes %d flushed %.1f\n", changes, flushed * 1000);
  std::printf("sync %d changed %.1f %.1f %.1f\n", changes, changed * 1000, changed / bare,
              changed / flushed);
  fs::remove_all(root);
  return 0;
}
