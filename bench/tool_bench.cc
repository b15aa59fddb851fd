// phonedb-tool's import and export against the bare writes they are made of, and the bulk
// jobs against abook, the Debian address book, on the same generated cards.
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
// Then, with n the number of entries: vCard files of n, 4n and 9n cards in no particular
// order (names, two numbers, an address, an e-mail address, a remark; no keys, so the import
// makes them from the names) are imported by the real phonedb-tool into an empty directory,
// beside `abook --convert` of the same file when abook is installed; n / 5 cards are imported
// into the 9n store and into an empty one, by turns, the shortest of fifteen rounds of each
// (runs of a few milliseconds, on a machine whose speed may drift); 4n cards that all share one
// name are imported; the 9n store is opened cold and with a hot journal (a change stopped half
// done); find on the 4n store is run beside `abook --mutt-query` on abook's conversion of the same
// cards. With n of 1000 or more, a store is filled until it is full, in key order and shuffled,
// exported as CSV and imported into a fresh directory. The programs run as child processes; their
// processor time and peak memory come from the kernel (wait4).
//
// Output, one line each, µs per entry:
//   flushing on|off
//   writes <µs> <µs on the clock>
//   import csv|vcard <µs> <overhead over the writes in %> <µs on the clock>
//   export csv|vcard|text <µs> <ms for all entries> <µs on the clock>
//   bulk import <cards> <µs> abook <µs> ratio <phonedb / abook>
//   bulk flat <µs at 9n / µs at n>
//   bulk import <n/5> into <9n> <µs> ratio <against n/5 into an empty store>
//   bulk import <4n> same name <µs> ratio <against 4n distinct names>
//   bulk memory <4n> <KB per entry beyond the file> (peak <MB>, file <MB>)
//   bulk start <9n> cold <ms> hot <ms> ratio <hot / cold>      (OpenSession in this process)
//   bulk program start <9n> cold <ms> hot <ms> ratio <hot / cold>  (phonedb-tool, a file of
//                                                                    no entries)
//   bulk find <4n> <ms> abook <ms> ratio <phonedb / abook>
//   bulk restore key-order|shuffled <restored> of <stored> in <s>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <utility>
#include <vector>

#include "bench_names.h"
#include "entry/configuration_table.h"
#include "entry/entry_date.h"
#include "entry/entry_image.h"
#include "entry/index_rebuild.h"
#include "entry/open_session.h"
#include "entry/pack_entry.h"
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

// ---- The bulk jobs, run as child processes ---------------------------------------------

// What one child process took: processor time (user and system) and peak resident memory.
struct ChildRun {
  double seconds = 0;
  double peakBytes = 0;
  bool succeeded = false;
};

// Runs `args` (args[0] a path) with standard output and error going to /dev/null.
ChildRun RunChild(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ChildRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return run;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  run.seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024;
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The shortest of `rounds` runs; `prepare` (given the round) makes the arguments of each.
ChildRun BestChildRun(const std::function<std::vector<std::string>(int)>& prepare,
                      int rounds = kRounds) {
  ChildRun best;
  best.seconds = 1e30;
  for (int round = 0; round < rounds; ++round) {
    ChildRun run = RunChild(prepare(round));
    if (!run.succeeded) return run;
    if (run.seconds < best.seconds) best = run;
  }
  return best;
}

// Two programs compared: the shortest of `rounds` runs of each, the two run by turns, so that
// a machine whose speed drifts (a shared one) weighs on both alike.
std::pair<ChildRun, ChildRun> BestChildRunsByTurns(
    const std::function<std::vector<std::string>(int)>& first,
    const std::function<std::vector<std::string>(int)>& second, int rounds) {
  ChildRun bestFirst;
  ChildRun bestSecond;
  bestFirst.seconds = bestSecond.seconds = 1e30;
  for (int round = 0; round < rounds; ++round) {
    ChildRun a = RunChild(first(round));
    ChildRun b = RunChild(second(round));
    if (!a.succeeded || !b.succeeded) return {a, b};
    if (a.seconds < bestFirst.seconds) bestFirst = a;
    if (b.seconds < bestSecond.seconds) bestSecond = b;
  }
  return {bestFirst, bestSecond};
}

bool AbookInstalled() {
  return access("/usr/bin/abook", X_OK) == 0;
}

using bench::Letters;

// `count` cards in no particular order; with `oneName` every card has the same name.
std::string MakeCards(int count, int seed, bool oneName) {
  std::mt19937 random(static_cast<unsigned>(seed));
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[static_cast<size_t>(i)] = i + seed * 1000000;
  std::shuffle(order.begin(), order.end(), random);
  std::string cards;
  for (int number : order) {
    std::string last = oneName ? std::string("Smith") : "Q" + Letters(number);
    cards += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + last + ";Anna;;;\r\nFN:Anna " + last +
             "\r\nEMAIL:anna." + Letters(number) + "@example.com\r\nTEL;TYPE=HOME:416-" +
             Digits(random, 3) + "-" + Digits(random, 4) + "\r\nTEL;TYPE=FAX:905-" +
             Digits(random, 3) + "-" + Digits(random, 4) +
             "\r\nADR;TYPE=HOME:;;12 Maple Avenue;Toronto;ON;M5H 2N2;\r\nNOTE:met at the "
             "conference\\, call after 6\r\nEND:VCARD\r\n";
  }
  return cards;
}

void WriteText(const fs::path& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size() ||
      std::fclose(file) != 0) {
    Fail("cannot write " + path.string());
  }
}

std::vector<std::string> ImportArgs(const fs::path& directory, const fs::path& file) {
  fs::create_directories(directory);
  return {PHONEDB_TOOL_BINARY, "import", "--directory", directory.string(), file.string()};
}

std::vector<std::string> AbookConvertArgs(const fs::path& file, const fs::path& output) {
  fs::remove(output);
  return {"/usr/bin/abook", "--convert",   "--informat", "vcard",     "--infile",
          file.string(),    "--outformat", "abook",      "--outfile", output.string()};
}

// An entry session over `directory` with the shipped configuration, for the jobs run in this
// process.
struct BenchSession {
  BenchSession(const std::string& directory, Clock& clock)
      : storeLines(screen), session(storeLines, clock, directory) {
    if (!LoadConfiguration(ShippedConfigurationItems(), session.config, session.fields).Passed()) {
      Fail("the configuration table cannot be read");
    }
  }
  ScreenBuffer screen;
  ConsoleStoreDiagnostics storeLines;
  EntrySession session;
};

// Has a child process begin a change, write one entry in it and stop, leaving the journal of
// `directory` hot.
void MakeJournalHot(const std::string& directory, Clock& clock) {
  pid_t pid = fork();
  if (pid == 0) {
    BenchSession child(directory, clock);
    if (OpenSession(child.session) != StoreStatus::kOk) _exit(1);
    RecordStore& store = child.session.store;
    if (store.BeginChange() != StoreStatus::kOk) _exit(1);
    store.InsertString(std::string(393, 'x'), RecordStore::kRecordAreaAddress);
    if (store.WriteRecord(1, "ZZZZZZZZZZ") != StoreStatus::kOk) _exit(1);
    _exit(0);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    Fail("the change to stop could not be made");
  }
}

// Milliseconds of OpenSession on `directory`: cold, or after a child process began a change,
// wrote one entry in it and stopped, leaving the journal hot. The shortest of five rounds.
double StartMilliseconds(const std::string& directory, bool hot, Clock& clock) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    if (hot) MakeJournalHot(directory, clock);
    BenchSession opened(directory, clock);
    double start = CpuSeconds();
    if (OpenSession(opened.session) != StoreStatus::kOk)
      Fail("cannot open the store in " + directory);
    best = std::min(best, CpuSeconds() - start);
    if (hot != opened.session.store.RecoveredAtOpen()) Fail("the journal was not as meant");
  }
  return best * 1000;
}

// Fills `directory` until the store is full, in key order or in a shuffled order, with entries
// that each have a number of their own, and the index rebuilt to match. Answers how many
// entries it holds.
long FillToTheLimit(const std::string& directory, bool shuffled, Clock& clock) {
  BenchSession bench(directory, clock);
  EntrySession& program = bench.session;
  if (OpenSession(program) != StoreStatus::kOk) Fail("cannot open the store in " + directory);
  EntryFields entry = BlankEntry(program.fields);
  entry[kLastNameField] = FitToWidth("Lastname", program.fields[kLastNameField].width);
  entry[kCityField] = FitToWidth("Toronto", program.fields[kCityField].width);
  entry[kPhoneFields[0]] = FitToWidth("416 555 1234", program.fields[kPhoneFields[0]].width);
  PackedEntry packed;
  if (!PackEntry(entry, program.fields, packed).Passed()) Fail("the filling entry does not pack");
  std::string record = packed.image + StampEntryDate(entry, program.fields, clock);
  record.resize(static_cast<size_t>(program.config.recordLength), '\0');
  RecordStore& store = program.store;
  std::vector<long> order(70000);
  for (size_t n = 0; n < order.size(); ++n) order[n] = static_cast<long>(n);
  if (shuffled) std::shuffle(order.begin(), order.end(), std::mt19937(5));
  long stored = 0;
  for (;; ++stored) {
    const long n = order[static_cast<size_t>(stored)];
    char key[32];
    std::snprintf(key, sizeof key, "K%09ld", n);
    // The first telephone area holds the entry's own number: 416 and seven digits of it.
    for (int pair = 1; pair < 5; ++pair) {
      long digits = n;
      for (int p = 4; p > pair; --p) digits /= 100;
      record[static_cast<size_t>(kPhoneAreaOffsets[0] + pair)] = static_cast<char>(digits % 100);
    }
    store.InsertString(record, RecordStore::kRecordAreaAddress);
    StoreStatus status = store.WriteRecord(program.config.tableNumber, key);
    if (status == StoreStatus::kStoreFull) break;
    if (status != StoreStatus::kOk) Fail("a filling write failed");
  }
  if (RebuildIndex(store, program.index, program.config.tableNumber) != StoreStatus::kOk) {
    Fail("the index of the full store cannot be built");
  }
  return stored;
}

long StoredCount(const std::string& directory) {
  return static_cast<long>(StoredRecords(directory).size());
}

void BulkBenchmarks(int count, const fs::path& root, Clock& clock) {
  const bool abook = AbookInstalled();
  auto perEntry = [](const ChildRun& run, int cards) { return run.seconds * 1e6 / cards; };
  std::vector<double> distinct;
  for (int cards : {count, 4 * count, 9 * count}) {
    fs::path file = root / ("cards" + std::to_string(cards) + ".vcf");
    WriteText(file, MakeCards(cards, 1, false));
    ChildRun ours = BestChildRun([&](int round) {
      return ImportArgs(root / ("bulk" + std::to_string(cards) + "-" + std::to_string(round)),
                        file);
    });
    if (!ours.succeeded) Fail("the import of " + std::to_string(cards) + " cards failed");
    if (StoredCount((root / ("bulk" + std::to_string(cards) + "-0")).string()) != cards) {
      Fail("the import of " + std::to_string(cards) + " cards did not store them all");
    }
    distinct.push_back(perEntry(ours, cards));
    std::printf("bulk import %d %.1f", cards, distinct.back());
    if (abook) {
      ChildRun theirs = BestChildRun(
          [&](int) { return AbookConvertArgs(file, root / ("abook" + std::to_string(cards))); });
      if (!theirs.succeeded) Fail("abook --convert failed");
      std::printf(" abook %.1f ratio %.2f", perEntry(theirs, cards), ours.seconds / theirs.seconds);
    }
    std::printf("\n");
    if (cards == 4 * count) {
      double fileBytes = static_cast<double>(fs::file_size(file));
      std::printf("bulk memory %d %.2f (peak %.1f MB, file %.1f MB)\n", cards,
                  (ours.peakBytes - fileBytes) / cards / 1024, ours.peakBytes / 1e6,
                  fileBytes / 1e6);
    }
  }
  std::printf("bulk flat %.2f\n", distinct[2] / distinct[0]);

  // A few cards into a large store, against the same cards into an empty one.
  const int few = std::max(1, count / 5);
  fs::path fewFile = root / "few.vcf";
  WriteText(fewFile, MakeCards(few, 2, false));
  const fs::path large = root / ("bulk" + std::to_string(9 * count) + "-0");
  // Runs of a few milliseconds each: many of them, by turns.
  constexpr int kFewRounds = 15;
  auto [intoEmpty, intoLarge] = BestChildRunsByTurns(
      [&](int) {
        fs::path directory = root / "few-empty";
        fs::remove_all(directory);
        return ImportArgs(directory, fewFile);
      },
      [&](int) {
        // One copy of the large store at a time, made afresh for each round.
        fs::path directory = root / "few-large";
        fs::remove_all(directory);
        fs::copy(large, directory);
        return ImportArgs(directory, fewFile);
      },
      kFewRounds);
  if (!intoEmpty.succeeded || !intoLarge.succeeded) Fail("the import of a few cards failed");
  std::printf("bulk import %d into %d %.1f ratio %.2f\n", few, 9 * count, perEntry(intoLarge, few),
              intoLarge.seconds / intoEmpty.seconds);

  // Cards that all share one name: their keys are SMITH, SMITH2, SMITH3, ...
  fs::path sameFile = root / "same.vcf";
  WriteText(sameFile, MakeCards(4 * count, 3, true));
  ChildRun same = BestChildRun(
      [&](int round) { return ImportArgs(root / ("same" + std::to_string(round)), sameFile); });
  if (!same.succeeded) Fail("the import of cards of one name failed");
  std::printf("bulk import %d same name %.1f ratio %.2f\n", 4 * count, perEntry(same, 4 * count),
              perEntry(same, 4 * count) / distinct[1]);

  double cold = StartMilliseconds(large.string(), false, clock);
  double hot = StartMilliseconds(large.string(), true, clock);
  std::printf("bulk start %d cold %.2f hot %.2f ratio %.2f\n", 9 * count, cold, hot, hot / cold);
  // The same as a program start: phonedb-tool importing a file without entries, which opens
  // the store for writing and writes nothing.
  fs::path noEntries = root / "none.csv";
  WriteText(noEntries, "KEY,LAST NAME\r\n");
  auto programStart = [&](bool hotStart) {
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
      if (hotStart) MakeJournalHot(large.string(), clock);
      ChildRun run = RunChild(ImportArgs(large, noEntries));
      if (!run.succeeded) Fail("the import of no entries failed");
      best = std::min(best, run.seconds);
    }
    return best * 1000;
  };
  double coldProgram = programStart(false);
  double hotProgram = programStart(true);
  std::printf("bulk program start %d cold %.2f hot %.2f ratio %.2f\n", 9 * count, coldProgram,
              hotProgram, hotProgram / coldProgram);

  // find of a word that one entry in a hundred holds, on the 4n store and its abook twin.
  const fs::path middle = root / ("bulk" + std::to_string(4 * count) + "-0");
  const std::string word = "Qaaab";
  ChildRun found = BestChildRun([&](int) {
    return std::vector<std::string>{PHONEDB_TOOL_BINARY, "find", "--directory", middle.string(),
                                    word};
  });
  std::printf("bulk find %d %.2f", 4 * count, found.seconds * 1000);
  if (abook) {
    const std::string abookFile = (root / ("abook" + std::to_string(4 * count))).string();
    ChildRun theirs = BestChildRun([&](int) {
      return std::vector<std::string>{"/usr/bin/abook", "--datafile", abookFile, "--mutt-query",
                                      word};
    });
    std::printf(" abook %.2f ratio %.2f", theirs.seconds * 1000, found.seconds / theirs.seconds);
  }
  std::printf("\n");

  if (count < 1000) return;
  // A store filled up to its limit, in key order and shuffled, exported and brought back.
  for (bool shuffled : {false, true}) {
    const std::string name = shuffled ? "shuffled" : "key-order";
    const std::string full = (root / name).string();
    fs::create_directory(full);
    const long stored = FillToTheLimit(full, shuffled, clock);
    const std::string exported = (root / (name + ".csv")).string();
    RunTool({"export", "--directory", full, "--format", "csv", "--output", exported}, clock);
    const fs::path restored = root / (name + "-restored");
    ChildRun restore = RunChild(ImportArgs(restored, exported));
    std::printf("bulk restore %s %ld of %ld in %.2f\n", name.c_str(),
                StoredCount(restored.string()), stored, restore.seconds);
  }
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
    BenchSession bench(directory, clock);
    EntrySession& session = bench.session;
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
  BulkBenchmarks(count, root, clock);
  fs::remove_all(root);
  return 0;
}
