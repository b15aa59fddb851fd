#include "store/record_store.h"

namespace phonedb {

// Placeholder bodies until the engine lands.
RecordStore::RecordStore(Console& console, std::string directory)
    : console_(console), directory_(std::move(directory)) {}
RecordStore::~RecordStore() = default;
StoreStatus RecordStore::OpenStore() { return 0; }
StoreStatus RecordStore::TableDefined(int) { return 0; }
StoreStatus RecordStore::DefineTable(int, int, int) { return 0; }
StoreStatus RecordStore::ReadRecord(int, const std::string&) { return 1; }
StoreStatus RecordStore::ReadNextRecord(int, std::string&) { return 1; }
StoreStatus RecordStore::WriteRecord(int, const std::string&) { return -1; }
StoreStatus RecordStore::PurgeRecord(int, const std::string&) { return 1; }
std::string RecordStore::ExtractString(int, int length) { return std::string(length, '\0'); }
void RecordStore::InsertString(const std::string&, int) {}
StoreStatus RecordStore::CloseTable() { return 0; }
StoreStatus RecordStore::CloseFile() { return 0; }

}  // namespace phonedb
