// The keyed record store behind the file "database". (Placeholder: the engine is built in
// its own change; this declares the call interface the rest of the program uses.)
#pragma once

#include <string>

#include "platform/console.h"

namespace phonedb {

// 0 success; positive not successful; negative a software error (damaged tree, impossible
// table number).
using StoreStatus = int;

class RecordStore {
 public:
  static constexpr int recordAreaAddress = 1024;

  // `directory` holds the store file; the program passes ".". Diagnostics go to `console`.
  RecordStore(Console& console, std::string directory);
  ~RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  StoreStatus OpenStore();
  StoreStatus TableDefined(int tableNumber);
  StoreStatus DefineTable(int tableNumber, int keyLength, int recordLength);
  StoreStatus ReadRecord(int tableNumber, const std::string& key);
  StoreStatus ReadNextRecord(int tableNumber, std::string& key);
  StoreStatus WriteRecord(int tableNumber, const std::string& key);
  StoreStatus PurgeRecord(int tableNumber, const std::string& key);
  std::string ExtractString(int address, int length);
  void InsertString(const std::string& text, int address);
  StoreStatus CloseTable();
  StoreStatus CloseFile();

 private:
  Console& console_;
  std::string directory_;
};

}  // namespace phonedb
