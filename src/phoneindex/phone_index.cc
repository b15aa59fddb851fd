#include "phoneindex/phone_index.h"

namespace phonedb {

PhoneIndex::PhoneIndex(std::string directory) : directory_(std::move(directory)) {}
void PhoneIndex::AddEntryNumbers(const std::string&, const std::array<std::string, 4>&) {}
void PhoneIndex::RemoveEntryNumbers(const std::string&, const std::string&) {}

}  // namespace phonedb
