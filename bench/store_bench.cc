// The keyed record store side by side with SQLite on one workload: writes of 393-byte records
// under distinct random 10-byte keys, reads by key in another random order, one full
// read-next scan (one call per step, as the store's callers step), then purges in a third
// random order. The store runs with its rollback journal, as the program does, and once more
// without it to show what the journal costs. SQLite gets a fair, fast setup that is as safe
// against a stop of the process as the journalled store: a WITHOUT ROWID table with a
// 10-byte BLOB key, prepared statements, one statement per operation in autocommit,
// synchronous=OFF, the default page size, the same directory; it runs twice, with
// journal_mode=DELETE and with journal_mode=WAL, and the faster run counts. The store reads
// every block it needs from the file (copied from a shared mapping of it) and writes every block it
// changes before each operation returns. Neither flushes to the device; a last short run measures
// a write as the build makes it: by default each change flushed (the journal's records, the
// store, the journal's cold mark), unless built with PHONEDB_SYNC=OFF.
//
// The whole workload runs three rounds, on fresh files each time, the engines taking turns
// within a round; each engine's best round per operation counts, which keeps the noise of a
// busy machine out of the comparison.
//
// Usage: store_bench [entries]   (default 20000). The last six lines are
//   <operation> <store µs/op> <best SQLite µs/op> <ratio store/SQLite>
// for write, read, read_next and purge, then
//   <write_overhead|purge_overhead> <journalled µs/op> <unjournalled µs/op> <ratio>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "form/console_store_diagnostics.h"
#include "platform/flush.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"

namespace {

using phonedb::RecordStore;
using phonedb::StoreStatus;
using Clock = std::chrono::steady_clock;

constexpr int keyLength = 10;
constexpr int rounds = 3;
constexpr int recordLength = 393;
const char* const operationNames[] = {"write", "read", "read_next", "purge"};

struct Workload {
  std::vector<std::string> keys;  // in write order
  std::vector<std::string> records;
  std::vector<size_t> readOrder;
  std::vector<size_t> purgeOrder;
};

Workload MakeWorkload(int entries) {
  Workload work;
  std::mt19937_64 random(20240611);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<std::string> keys;
  while (static_cast<int>(keys.size()) < entries) {
    for (int i = static_cast<int>(keys.size()); i < entries; ++i) {
      std::string key(keyLength, ' ');
      for (char& c : key) c = alphabet[random() % alphabet.size()];
      keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }
  std::shuffle(keys.begin(), keys.end(), random);
  work.keys = keys;
  for (int i = 0; i < entries; ++i) {
    std::string record(recordLength, '\0');
    for (char& c : record) c = static_cast<char>(random());
    work.records.push_back(record);
    work.readOrder.push_back(static_cast<size_t>(i));
  }
  work.purgeOrder = work.readOrder;
  std::shuffle(work.readOrder.begin(), work.readOrder.end(), random);
  std::shuffle(work.purgeOrder.begin(), work.purgeOrder.end(), random);
  return work;
}

// Microseconds per operation of each of the four steps.
using Timings = std::array<double, 4>;

double MicrosPerOp(Clock::time_point start, long operations) {
  std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
  return elapsed.count() / static_cast<double>(operations);
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "store_bench: %s\n", what.c_str());
  std::exit(1);
}

struct StoreRun {
  Timings timings{};
  std::array<double, 4> callsPerOp{};
  int64_t blocks = 0;
};

StoreRun RunStore(const Workload& work, const std::string& directory, bool journalled) {
  phonedb::ScreenBuffer screen;
  phonedb::ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(directory, storeDiagnostics);
  store.JournalChanges(journalled);
  store.SyncChanges(false);
  if (store.OpenStore() != StoreStatus::kOk ||
      store.DefineTable(1, keyLength, recordLength) != StoreStatus::kOk) {
    Fail("cannot set up the store");
  }
  StoreRun run;
  long entries = static_cast<long>(work.keys.size());
  // The system calls on the store and its journal: blocks read with pread (the rest are
  // copied from the mapping), blocks written, an open with its close, the mapping's fstat and
  // mmap or mremap when the file has grown, and the journal's writes.
  auto calls = [&] {
    const phonedb::StoreFileCounts& counts = store.FileCounts();
    return counts.preads + counts.writes + 2 * counts.opens + 2 * counts.maps +
           store.JournalFileCounts().writes;
  };
  auto measure = [&](int step, long operations, const std::function<void()>& body) {
    long callsBefore = calls();
    Clock::time_point start = Clock::now();
    body();
    run.timings[static_cast<size_t>(step)] = MicrosPerOp(start, operations);
    run.callsPerOp[static_cast<size_t>(step)] =
        static_cast<double>(calls() - callsBefore) / static_cast<double>(operations);
  };
  measure(0, entries, [&] {
    for (long i = 0; i < entries; ++i) {
      store.InsertString(work.records[static_cast<size_t>(i)], RecordStore::kRecordAreaAddress);
      if (store.WriteRecord(1, work.keys[static_cast<size_t>(i)]) != StoreStatus::kOk)
        Fail("write refused");
    }
  });
  run.blocks = store.BlockCount();
  measure(1, entries, [&] {
    for (size_t i : work.readOrder) {
      if (store.ReadRecord(1, work.keys[i]) != StoreStatus::kOk) Fail("read failed");
      if (store.ExtractString(RecordStore::kRecordAreaAddress, recordLength) != work.records[i]) {
        Fail("read gave another record");
      }
    }
  });
  measure(2, entries, [&] {
    std::string key(keyLength, '\0');
    long steps = 0;
    while (store.ReadNextRecord(1, key) == StoreStatus::kOk) {
      store.ExtractString(RecordStore::kRecordAreaAddress, recordLength);
      ++steps;
    }
    if (steps != entries) Fail("the scan missed entries");
  });
  measure(3, entries, [&] {
    for (size_t i : work.purgeOrder) {
      if (store.PurgeRecord(1, work.keys[i]) != StoreStatus::kOk) Fail("purge failed");
    }
  });
  store.CloseFile();
  return run;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr) !=
        SQLITE_OK) {
      Fail(std::string("cannot prepare ") + sql + ": " + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  void Bind(int index, const std::string& bytes) {
    sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_STATIC);
  }
  // Steps once; true when a row came back.
  bool Step() {
    int result = sqlite3_step(statement_);
    if (result != SQLITE_ROW && result != SQLITE_DONE) Fail("sqlite step failed");
    return result == SQLITE_ROW;
  }
  std::string Column(int index) {
    const void* data = sqlite3_column_blob(statement_, index);
    int length = sqlite3_column_bytes(statement_, index);
    return std::string(static_cast<const char*>(data), static_cast<size_t>(length));
  }
  void Reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

void Execute(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    Fail(sql + ": " + (error != nullptr ? error : "failed"));
  }
}

Timings RunSqlite(const Workload& work, const std::string& path, const std::string& journal) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Fail("cannot open " + path);
  Execute(db, "PRAGMA journal_mode=" + journal);
  Execute(db, "PRAGMA synchronous=OFF");
  Execute(db, "CREATE TABLE entries (k BLOB PRIMARY KEY, v BLOB) WITHOUT ROWID");
  Timings timings{};
  long entries = static_cast<long>(work.keys.size());
  {
    Statement write(db, "INSERT OR REPLACE INTO entries (k, v) VALUES (?, ?)");
    Statement read(db, "SELECT v FROM entries WHERE k = ?");
    Statement next(db, "SELECT k, v FROM entries WHERE k > ? ORDER BY k LIMIT 1");
    Statement purge(db, "DELETE FROM entries WHERE k = ?");
    Clock::time_point start = Clock::now();
    for (long i = 0; i < entries; ++i) {
      write.Bind(1, work.keys[static_cast<size_t>(i)]);
      write.Bind(2, work.records[static_cast<size_t>(i)]);
      write.Step();
      write.Reset();
    }
    timings[0] = MicrosPerOp(start, entries);
    start = Clock::now();
    for (size_t i : work.readOrder) {
      read.Bind(1, work.keys[i]);
      if (!read.Step() || read.Column(0) != work.records[i]) Fail("sqlite read failed");
      read.Reset();
    }
    timings[1] = MicrosPerOp(start, entries);
    start = Clock::now();
    std::string key(keyLength, '\0');
    long steps = 0;
    for (;;) {
      next.Bind(1, key);
      if (!next.Step()) break;
      key = next.Column(0);
      next.Column(1);
      next.Reset();
      ++steps;
    }
    next.Reset();
    if (steps != entries) Fail("the sqlite scan missed entries");
    timings[2] = MicrosPerOp(start, entries);
    start = Clock::now();
    for (size_t i : work.purgeOrder) {
      purge.Bind(1, work.keys[i]);
      purge.Step();
      purge.Reset();
    }
    timings[3] = MicrosPerOp(start, entries);
  }
  sqlite3_close(db);
  return timings;
}

// Microseconds per write with the build's flushing (SyncChanges left as built).
double RunSyncedWrites(const Workload& work, const std::string& directory, int writes) {
  phonedb::ScreenBuffer screen;
  phonedb::ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(directory, storeDiagnostics);
  if (store.OpenStore() != StoreStatus::kOk ||
      store.DefineTable(1, keyLength, recordLength) != StoreStatus::kOk) {
    Fail("cannot set up the store");
  }
  Clock::time_point start = Clock::now();
  for (int i = 0; i < writes; ++i) {
    store.InsertString(work.records[static_cast<size_t>(i)], RecordStore::kRecordAreaAddress);
    if (store.WriteRecord(1, work.keys[static_cast<size_t>(i)]) != StoreStatus::kOk)
      Fail("write refused");
  }
  double micros = MicrosPerOp(start, writes);
  store.CloseFile();
  return micros;
}

}  // namespace

int main(int argc, char** argv) {
  int entries = argc > 1 ? std::atoi(argv[1]) : 20000;
  if (entries < 1) Fail("the entry count must be positive");
  std::string pattern = (std::filesystem::current_path() / "store_bench.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a directory for the files");
  std::string directory = pattern;

  Workload work = MakeWorkload(entries);
  StoreRun store, bare;
  Timings del{}, wal{};
  for (int round = 0; round < rounds; ++round) {
    std::string name = directory + "/round" + std::to_string(round);
    std::filesystem::create_directory(name);
    std::filesystem::create_directory(name + "/bare");
    StoreRun storeRound = RunStore(work, name, true);
    StoreRun bareRound = RunStore(work, name + "/bare", false);
    Timings delRound = RunSqlite(work, name + "/delete.sqlite", "DELETE");
    Timings walRound = RunSqlite(work, name + "/wal.sqlite", "WAL");
    std::filesystem::remove_all(name);
    if (round == 0) {
      store = storeRound;
      bare = bareRound;
      del = delRound;
      wal = walRound;
    }
    for (size_t i = 0; i < 4; ++i) {
      store.timings[i] = std::min(store.timings[i], storeRound.timings[i]);
      bare.timings[i] = std::min(bare.timings[i], bareRound.timings[i]);
      del[i] = std::min(del[i], delRound[i]);
      wal[i] = std::min(wal[i], walRound[i]);
    }
  }
  int syncedWrites = std::min(entries, 300);
  std::string syncName = directory + "/synced";
  std::filesystem::create_directory(syncName);
  double synced = RunSyncedWrites(work, syncName, syncedWrites);
  std::filesystem::remove_all(directory);

  std::printf(
      "entries %d, best of %d rounds; store file %lld blocks after the writes (block "
      "numbers end at %d)\n",
      entries, rounds, static_cast<long long>(store.blocks), RecordStore::kHighestBlock);
  std::printf("%-10s %10s %10s %12s %12s %16s\n", "operation", "store", "unjournalled",
              "sqlite-delete", "sqlite-wal", "syscalls/op");
  for (size_t i = 0; i < 4; ++i) {
    std::printf("%-10s %10.2f %10.2f %12.2f %12.2f %16.2f\n", operationNames[i], store.timings[i],
                bare.timings[i], del[i], wal[i], store.callsPerOp[i]);
  }
  std::printf(
      "write as built (flushing %s, %d writes): %.2f\n",
      phonedb::kFlushByDefault ? "on: journal, store, journal's cold mark per change" : "off",
      syncedWrites, synced);
  for (size_t i = 0; i < 4; ++i) {
    double best = std::min(del[i], wal[i]);
    std::printf("%s %.2f %.2f %.2f\n", operationNames[i], store.timings[i], best,
                store.timings[i] / best);
  }
  for (size_t i : {size_t{0}, size_t{3}}) {
    std::printf("%s_overhead %.2f %.2f %.2f\n", operationNames[i], store.timings[i],
                bare.timings[i], store.timings[i] / bare.timings[i]);
  }
  return 0;
}
