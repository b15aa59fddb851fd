#include "platform/mapped_file.h"

#include <sys/mman.h>

#include <utility>

namespace phonedb {

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), length_(std::exchange(other.length_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

MappedFile::~MappedFile() {
  Unmap();
}

bool MappedFile::Map(int fd, size_t length) {
  Unmap();
  if (length == 0) return true;
  // A private mapping that is never written is the file's own pages; populating it reaches
  // them all in this one call.
  void* map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (map == MAP_FAILED) return false;
  data_ = static_cast<const char*>(map);
  length_ = length;
  return true;
}

void MappedFile::Unmap() {
  if (data_ != nullptr) ::munmap(const_cast<char*>(data_), length_);
  data_ = nullptr;
  length_ = 0;
}

}  // namespace phonedb
