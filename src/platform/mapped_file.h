// A file's bytes read in place: the file mapped read-only into memory, so that a whole file is
// read without a buffer of its own and without a copy. Every page is reached when the mapping
// is made (one call, not one fault a page), and the mapping is taken down when its MappedFile
// goes.
//
// The mapping shows the file itself, not a copy of it: another program that cuts the file
// while it is mapped makes a later read of a vanished page raise SIGBUS, and one that writes
// into it changes what is read. So a file is mapped only while the program holds it against
// other writers (as the store's lock holds the files beside the store). A file renamed over
// the mapped one, or its removal, changes nothing that is read here.
#pragma once

#include <cstddef>
#include <string_view>

namespace phonedb {

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // Maps the first `length` bytes of the file open on `fd` (at least open for reading), in
  // place of what was mapped before. Answers false when the system refuses the mapping (the
  // file cannot be mapped, or memory is short), with nothing mapped; no bytes need no mapping.
  bool Map(int fd, size_t length);

  // The bytes mapped; none when nothing is.
  std::string_view Bytes() const { return {data_, length_}; }

 private:
  void Unmap();

  const char* data_ = nullptr;
  size_t length_ = 0;
};

}  // namespace phonedb
