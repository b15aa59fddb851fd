// Runs the phone-number index operations on arbitrary "phno2key.txt" bytes: the checks, the
// search, the look-up by number, adding and removing an entry's numbers, and the rebuild from a
// small store. Whatever the bytes, nothing reads or writes outside its buffers and the search
// answers a position of the file. On a file the check finds sound, the operations keep it
// sound: an added pair is found, a removed one is gone, and adding then removing a new pair
// gives the file back byte for byte. The import's changes read the file's bytes as its records
// read. The rebuild always gives the same sound index.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "entry/entry_image.h"
#include "entry/index_check.h"
#include "entry/index_rebuild.h"
#include "entry/text_rules.h"
#include "form/console_store_diagnostics.h"
#include "phoneindex/index_changes.h"
#include "phoneindex/index_file_check.h"
#include "phoneindex/phone_index.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"

namespace {

using namespace phonedb;

constexpr int kTable = 1;
const std::string kNone(10, ' ');

void Require(bool condition) {
  if (!condition) abort();
}

std::string MakeDirectory(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) abort();
  return pattern;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A store of a few entries whose numbers share runs, made once; and the index a rebuild from it
// gives.
struct Store {
  Store() : directory(MakeDirectory("index_fuzzer-store")), store(directory, diagnostics) {
    if (store.OpenStore() != StoreStatus::kOk ||
        store.DefineTable(kTable, 10, 393) != StoreStatus::kOk)
      abort();
    const char* numbers[] = {"4165551234", "9055550000", "4165551234", "0000000001"};
    for (int i = 0; i < 6; ++i) {
      std::string record(393, '\0');
      for (size_t p = 0; p < kPhoneAreaOffsets.size(); ++p) {
        std::string area =
            (i + p) % 3 == 0 ? "     " : NormalizePhoneNumber(numbers[(i + p) % 4]).bytes;
        record.replace(kPhoneAreaOffsets[p], kPhoneAreaLength, area);
      }
      store.InsertString(record, RecordStore::kRecordAreaAddress);
      if (store.WriteRecord(kTable, EntryKey("ENTRY" + std::to_string(i))) != StoreStatus::kOk)
        abort();
    }
  }
  ScreenBuffer screen;
  ConsoleStoreDiagnostics diagnostics{screen};
  std::string directory;
  RecordStore store;
};

struct Indexes {
  Indexes() : directory(MakeDirectory("index_fuzzer-index")), index(directory) {}
  std::string directory;
  PhoneIndex index;
};

Store& TheStore() {
  static Store store;
  return store;
}

Indexes& TheIndex() {
  static Indexes indexes;
  return indexes;
}

bool Sound(const PhoneIndex& index) {
  return CheckIndexFile(index).problems.Empty();
}

// Whether the index holds (number, key), looked for the way the look-up by number does.
// `records` bounds the records of one number.
bool Holds(PhoneIndex& index, const std::string& number, const std::string& key, size_t records) {
  index.lastLookupNumber.clear();
  for (size_t i = 0; i <= records; ++i) {
    NumberLookup lookup = index.LookUpNumber(number);
    if (lookup.status != LookupStatus::kFound) return false;
    if (lookup.key == key) return true;
  }
  return false;
}

void SearchEveryLine(PhoneIndex& index, const IndexFileReport& report, bool sound) {
  IndexFile file = index.OpenForLookup();
  int64_t n = file.RecordCount();
  std::vector<std::string> numbers = {"0000000000", "9999999999", "5555555555"};
  for (size_t i = 0; i < report.lines.size() && i < 16; ++i) {
    numbers.push_back(report.lines[i].number);
  }
  for (const std::string& number : numbers) {
    int64_t position = file.FindNumber(number);
    Require(n == 0 ? position == 0 : position >= 1 && position <= n);
    if (sound && n > 0) {
      bool present = false;
      for (const IndexFileLine& line : report.lines) present = present || line.number == number;
      Require((file.Current().number == number) == present);
    }
  }
  file.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Store& store = TheStore();
  Indexes& indexes = TheIndex();
  PhoneIndex& index = indexes.index;
  const std::string path = index.FilePath();
  std::filesystem::remove(index.TemporaryFilePath());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  WriteAll(path, bytes);

  IndexFileReport report = CheckIndexFile(index);
  const bool sound = report.problems.Empty();
  std::vector<std::string> problems;
  Require(CheckIndex(store.store, index, kTable, problems) == StoreStatus::kOk);
  Require(ReadAll(path) == bytes);  // the checks change nothing

  SearchEveryLine(index, report, sound);
  for (int i = 0; i < 3; ++i) {
    // Only the look-up's walk through the file matters here, not what it found.
    std::ignore = index.LookUpNumber(report.lines.empty() ? "4165551234" : report.lines[0].number);
  }

  // A pair of the file's own and a new one, added and removed again.
  const std::string oldKey = report.lines.empty() ? EntryKey("OLD") : report.lines[0].key;
  const std::string oldNumber = report.lines.empty() ? "4165551234" : report.lines[0].number;
  const std::string newKey = EntryKey("NEW\x01KEY");
  const std::string newNumber = std::to_string(5000000000LL + static_cast<long long>(size));
  const std::array<std::string, 4> numbers = {newNumber, oldNumber, kNone, newNumber};
  const std::string before = ReadAll(path);
  index.AddEntryNumbers(newKey, numbers);
  if (sound) {
    Require(Sound(index));
    const size_t n = report.lines.size() + 2;
    Require(Holds(index, newNumber, newKey, n) && Holds(index, oldNumber, newKey, n));
  }
  index.RemoveEntryNumbers(newKey, numbers);
  if (sound) {
    Require(Sound(index));
    Require(!Holds(index, newNumber, newKey, report.lines.size() + 2));
    bool hadOld = false;
    for (const IndexFileLine& line : report.lines) hadOld = hadOld || line.key == newKey;
    if (!hadOld) Require(ReadAll(path) == before);
  }
  index.RemoveEntryNumbers(oldKey, {oldNumber, kNone, kNone, kNone});
  if (sound) Require(Sound(index) && !Holds(index, oldNumber, oldKey, report.lines.size()));

  // The records of two keys replaced: the file's first key loses its records, a new key gets
  // one; on a sound file the result is sound and holds exactly that of them.
  WriteAll(path, bytes);
  std::vector<std::string> keys = {oldKey, newKey};
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  index.ReplaceKeyRecords(keys, {{newNumber, newKey}});
  if (sound) {
    Require(Sound(index));
    const size_t n = report.lines.size() + 1;
    Require(Holds(index, newNumber, newKey, n));
    Require(oldKey == newKey || !Holds(index, oldNumber, oldKey, n));
  }

  // The import's changes started from the file's bytes give what ReplaceRecords writes for the
  // file's records, and, changed, the same as started from the records.
  WriteAll(path, bytes);
  IndexChanges fromBytes(index.ReadFileBytes());
  IndexChanges fromRecords(index.ReadAllRecords());
  index.ReplaceRecords(index.ReadAllRecords());
  Require(fromBytes.FileBytes() == ReadAll(path));
  for (IndexChanges* changes : {&fromBytes, &fromRecords}) {
    changes->RemoveEntryNumbers(oldKey, {oldNumber, kNone, kNone, kNone});
    changes->AddEntryNumbers(newKey, numbers);
  }
  Require(fromBytes.FileBytes() == fromRecords.FileBytes());

  // The rebuild gives the same sound index whatever the file held.
  static const std::string rebuilt = [&] {
    Require(RebuildIndex(store.store, index, kTable) == StoreStatus::kOk);
    return ReadAll(path);
  }();
  WriteAll(path, bytes);
  Require(RebuildIndex(store.store, index, kTable) == StoreStatus::kOk);
  Require(ReadAll(path) == rebuilt);
  problems.clear();
  Require(CheckIndex(store.store, index, kTable, problems) == StoreStatus::kOk && problems.empty());
  return 0;
}
