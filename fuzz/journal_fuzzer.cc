// Opens the store on arbitrary "database" and "database-journal" bytes, first as a reader
// (which lays a hot journal's old blocks over the store in memory) and then as a writer (which
// plays the journal back into the file). Neither may crash, read or write outside its buffers
// or end the program, and both must see the same store: the bytes the reader reads are the
// bytes the playback leaves in the file, and both find each table as sound or unsound alike.
//
// Input: bytes 0 and 1, the length n of the store image (least significant byte first, cut to
// what follows); then the n bytes of "database"; the rest is "database-journal".
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/fatal.h"
#include "store/record_store.h"
#include "store/store_checker.h"

namespace {

using phonedb::RecordStore;
using phonedb::StoreLock;
using phonedb::StoreStatus;

const std::string& Directory() {
  static const std::string directory = [] {
    char pattern[] = "/tmp/journal_fuzzer.XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return directory;
}

void Put(const std::string& name, const uint8_t* bytes, size_t length) {
  FILE* file = std::fopen((Directory() + "/" + name).c_str(), "wb");
  if (file == nullptr) std::abort();
  if (length > 0 && std::fwrite(bytes, 1, length, file) != length) std::abort();
  std::fclose(file);
}

constexpr int kTables = 3;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Ending the program is a finding too: abort, so that libFuzzer keeps the input.
  phonedb::SetRestoreHook([] { std::abort(); });
  if (size < 2) return 0;
  size_t imageLength = std::min<size_t>(data[0] | (data[1] << 8), size - 2);
  // A reader needs a store that is there and not empty, as the tool's readers ask.
  if (imageLength == 0) return 0;
  Put("database", data + 2, imageLength);
  Put("database-journal", data + 2 + imageLength, size - 2 - imageLength);

  std::string readerBytes;
  bool readerSound[kTables + 1] = {};
  {
    RecordStore reader(Directory());
    if (reader.OpenStore(StoreLock::kShared) != StoreStatus::kOk) return 0;
    readerBytes = reader.FileBytes();
    for (int table = 1; table <= kTables; ++table) {
      readerSound[table] = phonedb::CheckTable(reader, table).Sound();
    }
    reader.CloseFile();
  }
  RecordStore writer(Directory());
  writer.KeepPlayedJournalHot(false);
  writer.SyncChanges(false);  // what the playback leaves, not how fast it reaches the disk
  if (writer.OpenStore() != StoreStatus::kOk) return 0;
  // The writer may have made an empty store's first block; compare what was there before.
  if (!readerBytes.empty() && writer.FileBytes() != readerBytes) std::abort();
  if (!readerBytes.empty()) {
    for (int table = 1; table <= kTables; ++table) {
      if (phonedb::CheckTable(writer, table).Sound() != readerSound[table]) std::abort();
    }
  }
  writer.CloseFile();
  return 0;
}
