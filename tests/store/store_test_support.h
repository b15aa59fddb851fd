// Shared pieces of the store tests: a store on a fresh temporary directory, keys and records
// of the application's shape, and a builder for store files laid out block by block (to
// plant a tree, or a fault in one, exactly).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "form/console_store_diagnostics.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"
#include "store/store_checker.h"
#include "support/fakes.h"

namespace phonedb::testing {

inline constexpr int appKeyLength = 10;
inline constexpr int appRecordLength = 393;

// The int16 at `offset` of `bytes`, least significant byte first.
inline int Int16At(const std::string& bytes, size_t offset) {
  auto low = static_cast<uint16_t>(static_cast<unsigned char>(bytes.at(offset)));
  auto high = static_cast<uint16_t>(static_cast<unsigned char>(bytes.at(offset + 1)));
  return static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
}

inline std::string Int16String(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// Block `block` of a whole file image.
inline std::string BlockOf(const std::string& file, int block) {
  return file.substr(static_cast<size_t>(block) * 1024, 1024);
}

// A 10-byte key that sorts as `n` does: "K" and nine digits.
inline std::string AppKey(int n) {
  std::string digits = std::to_string(n);
  return "K" + std::string(9 - digits.size(), '0') + digits;
}

// A record of `length` bytes that says which key and which version it belongs to.
inline std::string RecordFor(const std::string& key, int version, int length = appRecordLength) {
  std::string record = key + "#" + std::to_string(version) + "#";
  record.resize(static_cast<size_t>(length), static_cast<char>('a' + version % 26));
  return record.substr(0, static_cast<size_t>(length));
}

class FileImage;

// A store in a temporary directory of its own, opened on construction, and the steps the
// store tests take on it.
class StoreHarness {
 public:
  StoreHarness() { Open(); }

  void Open() {
    store = std::make_unique<RecordStore>(dir.path(), diagnostics);
    ASSERT_EQ(store->OpenStore(), StoreStatus::kOk) << store->OpenProblem();
  }
  void Reopen() {
    store->CloseFile();
    Open();
  }
  // Replaces the store file by `image` and opens it.
  void OpenImage(const FileImage& image);
  std::string DatabasePath() const { return dir.File("database"); }
  std::string FileBytes() const { return ReadFile(DatabasePath()); }
  std::string Block(int block) const { return BlockOf(FileBytes(), block); }

  // Defines table 1 with the application's lengths (or others).
  void DefineTable(int keyLength = appKeyLength, int recordLength = appRecordLength) {
    ASSERT_EQ(store->DefineTable(1, keyLength, recordLength), StoreStatus::kOk);
  }
  StoreStatus Write(const std::string& key, const std::string& record, int table = 1) {
    store->InsertString(record, RecordStore::kRecordAreaAddress);
    return store->WriteRecord(table, key);
  }
  std::string RecordArea(int length = appRecordLength) {
    return store->ExtractString(RecordStore::kRecordAreaAddress, length);
  }
  // Every key of the table in ReadNextRecord order, starting from `from`.
  std::vector<std::string> ScanKeys(const std::string& from = std::string(appKeyLength, '\0'),
                                    int table = 1) {
    std::vector<std::string> keys;
    std::string key = from;
    while (store->ReadNextRecord(table, key) == StoreStatus::kOk) keys.push_back(key);
    return keys;
  }
  void ExpectSound(int table = 1) {
    StoreCheckReport report = CheckTable(*store, table);
    EXPECT_TRUE(report.Sound()) << report.Text();
  }

  TempDir dir;
  ScreenBuffer screen;
  ConsoleStoreDiagnostics diagnostics{screen};
  std::unique_ptr<RecordStore> store;
};

class StoreTest : public ::testing::Test, public StoreHarness {};

// A store file built block by block: every block starts zero, the directory holds block
// size 1024 and an empty free-block list.
class FileImage {
 public:
  explicit FileImage(int blocks) : bytes_(static_cast<size_t>(blocks) * 1024, '\0') {
    Put(0, 4, Int16String(1024));
  }

  void Put(int block, int offset, const std::string& data) {
    bytes_.replace(static_cast<size_t>(block) * 1024 + static_cast<size_t>(offset), data.size(),
                   data);
  }
  void PutInt16(int block, int offset, int value) { Put(block, offset, Int16String(value)); }
  void Slot(int table, int root, int keyLength, int recordLength, int height) {
    PutInt16(0, 8 * table, root);
    PutInt16(0, 8 * table + 2, keyLength);
    PutInt16(0, 8 * table + 4, recordLength);
    PutInt16(0, 8 * table + 6, height);
  }
  void FreeHead(int block) { PutInt16(0, 2, block); }
  // A free block linking to `next`.
  void Free(int block, int next) { PutInt16(block, 0, next); }
  void Leaf(int block, const std::vector<std::pair<std::string, std::string>>& entries) {
    PutInt16(block, 0, static_cast<int>(entries.size()));
    int offset = 2;
    for (const auto& [key, record] : entries) {
      Put(block, offset, key + record);
      offset += static_cast<int>(key.size() + record.size());
    }
  }
  void Index(int block, const std::vector<std::pair<std::string, int>>& entries) {
    PutInt16(block, 0, static_cast<int>(entries.size()));
    int offset = 2;
    for (const auto& [key, child] : entries) {
      Put(block, offset, key + Int16String(child));
      offset += static_cast<int>(key.size()) + 2;
    }
  }
  void WriteTo(const std::string& path) const { WriteFile(path, bytes_); }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

inline void StoreHarness::OpenImage(const FileImage& image) {
  store->CloseFile();
  image.WriteTo(DatabasePath());
  Open();
}

}  // namespace phonedb::testing
