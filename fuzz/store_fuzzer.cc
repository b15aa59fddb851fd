// Opens the store on arbitrary "database" bytes and runs reads, read-nexts, writes and
// purges chosen by the input, with the store checker after each change. The store must never
// crash, read or write outside its buffers or end the program; a change it answers 0 to must
// keep the table it changed sound when the checker found it sound; an answer of -1 (or 1 from
// a read or purge) must come with nothing written. Other tables are checked but may turn
// unsound: the checker looks at one table and the free-block list, so it cannot see two
// tables that share a block, and a change of one then changes the other. A walk of a table in
// key order (after the opening and after the operations) may end at the table's end only when
// the checker finds its tree sound.
//
// Input: bytes 0 and 1, the length n of the file image (least significant byte first, cut
// to what follows); then the n bytes of "database"; then operations of 4 bytes each: the
// operation (its value mod 4: read, read-next, write, purge; the value / 4 mod 3 + 1: the
// table), a byte that makes the record, and a 2-byte offset into the image where the key's
// bytes are taken from (so that keys the file holds are met often).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "form/console_store_diagnostics.h"
#include "platform/fatal.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"
#include "store/record_store_internals.h"
#include "store/record_walk.h"
#include "store/store_checker.h"

namespace {

using phonedb::RecordStore;
using phonedb::StoreInternals;
using phonedb::StoreStatus;

const std::string& Directory() {
  static const std::string directory = [] {
    char pattern[] = "/tmp/store_fuzzer.XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return directory;
}

void WriteImage(const uint8_t* bytes, size_t length) {
  std::string path = Directory() + "/database";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (length > 0 && std::fwrite(bytes, 1, length, file) != length) std::abort();
  std::fclose(file);
  std::remove((Directory() + "/database-journal").c_str());
}

// `length` bytes of the image from `offset` on, wrapping around; zeros for an empty image.
std::string Slice(const uint8_t* image, size_t imageLength, size_t offset, int length) {
  std::string bytes(static_cast<size_t>(length), '\0');
  if (imageLength == 0) return bytes;
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(image[(offset + i) % imageLength]);
  }
  return bytes;
}

bool Sound(const RecordStore& store, int table) {
  return phonedb::CheckTable(store, table).Sound();
}

// Walks the table in key order as every listing does; aborts when the walk reaches its end
// (no greater key) over a tree the checker does not pass: a read that answers success over
// damage would report part of the entries as all of them.
void WalkAndCompare(RecordStore& store, int table) {
  if (store.TableDefined(table) != StoreStatus::kOk) return;
  phonedb::StoreCheckReport report = phonedb::CheckTable(store, table);
  int keyLength = StoreInternals::Slot(store, table).keyLength;
  if (keyLength < 0 || keyLength > 1024) return;
  std::string key(static_cast<size_t>(keyLength), '\0');
  StoreStatus status = store.ReadRecord(table, key);
  if (phonedb::IsSoftwareError(status)) return;
  int64_t walked = status == StoreStatus::kOk ? 1 : 0;
  for (;;) {
    std::string previous = key;
    status = store.ReadNextRecord(table, key);
    if (status != StoreStatus::kOk) break;
    if (key <= previous || ++walked > report.entries) return;  // the walk's own check fails
  }
  if (status == StoreStatus::kNotFound && !report.TreeSound()) {
    std::fprintf(stderr, "a walk of table %d ended after %lld entries over:\n%s", table,
                 static_cast<long long>(walked), report.Text().c_str());
    std::abort();
  }
}

// The whole-table walk: on a table the checker finds sound it visits what ReadNextRecord
// visits, in ascending key order; on any other it may stop with kDamaged, never read outside
// the file's blocks.
void CheckWalk(RecordStore& store, int table) {
  std::vector<std::string> walked;
  StoreStatus status =
      phonedb::WalkRecords(store, table, [&walked](std::string_view key, std::string_view) {
        walked.emplace_back(key);
        return true;
      });
  for (size_t i = 1; i < walked.size(); ++i) {
    if (walked[i - 1] >= walked[i]) std::abort();
  }
  if (!Sound(store, table) || store.TableDefined(table) != StoreStatus::kOk) return;
  if (status != StoreStatus::kOk) std::abort();
  std::vector<std::string> read;
  std::string key(static_cast<size_t>(StoreInternals::Slot(store, table).keyLength), '\0');
  if (store.ReadRecord(table, key) == StoreStatus::kOk) read.push_back(key);
  while (store.ReadNextRecord(table, key) == StoreStatus::kOk) read.push_back(key);
  if (read != walked) std::abort();
}

// The lookup of one key by a descent read in place: on a sound table it answers what
// ReadRecord answered (`read`), with the same record; on any other it may answer kDamaged, never
// read outside the file's blocks.
void CheckFind(RecordStore& store, int table, const std::string& key, StoreStatus read,
               bool sound) {
  std::string record;
  StoreStatus found = phonedb::FindStoredKey(store, table, key, &record);
  if (!sound || store.TableDefined(table) != StoreStatus::kOk) return;
  if (found != read) std::abort();
  const int length = StoreInternals::Slot(store, table).recordLength;
  if (found == StoreStatus::kOk &&
      record != store.ExtractString(RecordStore::kRecordAreaAddress, length)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Ending the program is a finding too: abort, so that libFuzzer keeps the input.
  phonedb::SetRestoreHook([] { std::abort(); });
  if (size < 2) return 0;
  size_t imageLength = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  const uint8_t* image = data + 2;
  WriteImage(image, imageLength);
  phonedb::ScreenBuffer screen;
  phonedb::ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(Directory(), storeDiagnostics);
  if (store.OpenStore() != StoreStatus::kOk) return 0;
  std::vector<int> written;
  for (int table = 1; table <= 3; ++table) WalkAndCompare(store, table);
  StoreInternals::TraceWrites(store, &written);
  // Whether each table was sound when last checked; only a change can alter that.
  bool sound[4] = {false, Sound(store, 1), Sound(store, 2), Sound(store, 3)};
  for (int table = 1; table <= 3; ++table) CheckWalk(store, table);
  for (size_t at = 2 + imageLength; at + 4 <= size; at += 4) {
    int operation = data[at] % 4;
    int table = data[at] / 4 % 3 + 1;
    int keyLength = StoreInternals::Slot(store, table).keyLength;
    int recordLength = StoreInternals::Slot(store, table).recordLength;
    if (keyLength < 0 || keyLength > 1024) keyLength = 10;
    if (recordLength < 0 || recordLength > 1024) recordLength = 0;
    size_t offset = data[at + 2] | (data[at + 3] << 8);
    std::string key = Slice(image, imageLength, offset, keyLength);
    written.clear();
    StoreStatus status = StoreStatus::kOk;
    switch (operation) {
      case 0:
        status = store.ReadRecord(table, key);
        CheckFind(store, table, key, status, sound[table]);
        break;
      case 1:
        status = store.ReadNextRecord(table, key);
        break;
      case 2:
        store.InsertString(
            std::string(static_cast<size_t>(recordLength), static_cast<char>(data[at + 1])),
            RecordStore::kRecordAreaAddress);
        status = store.WriteRecord(table, key);
        break;
      default:
        status = store.PurgeRecord(table, key);
        break;
    }
    bool changes = operation >= 2;
    if ((!changes || status != StoreStatus::kOk) && !written.empty()) {
      std::fprintf(stderr, "operation %d answered %d but wrote %zu blocks\n", operation,
                   phonedb::StatusNumber(status), written.size());
      std::abort();
    }
    if (!changes || written.empty()) continue;
    for (int other = 1; other <= 3; ++other) {
      bool now = Sound(store, other);
      if (other == table && sound[other] && !now) {
        std::fprintf(stderr, "operation %d left table %d unsound:\n%s", operation, table,
                     phonedb::CheckTable(store, table).Text().c_str());
        std::abort();
      }
      sound[other] = now;
    }
  }
  StoreInternals::TraceWrites(store, nullptr);
  for (int table = 1; table <= 3; ++table) {
    WalkAndCompare(store, table);
    CheckWalk(store, table);
  }
  store.CloseFile();
  return 0;
}
