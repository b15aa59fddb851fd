// An index built whole from the numbers of many entries, as a rebuild from the store makes it:
// each record held as its number read as an integer and its key in ten bytes, with no string
// of its own; sorted as integers (stably, so that the records of one number keep the order
// they were added in) and formatted straight into the bytes of the index file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "phoneindex/index_file.h"

namespace phonedb {

class IndexBuild {
 public:
  // The most records a build holds; a store of the largest size holds far fewer numbers.
  static constexpr size_t kMaxRecords = size_t{1} << 30;

  // Room for `records` records, so that adding that many allocates nothing more.
  void Reserve(size_t records);

  // Adds the record of `number` (its ten digits read as a decimal integer, below 10^10) and
  // `key` (cut or blank-filled to ten bytes). The records of one key are added one after
  // another, as a walk of the entries in key order adds them, so that a pair added twice
  // lies beside itself once sorted. Adding past kMaxRecords ends the program (FatalError).
  void Add(uint64_t number, std::string_view key);

  size_t Count() const { return words_.size(); }

  // The index file's bytes for the records added (the format of index_file.cc): sorted by
  // number, the records of one number in the order they were added, a (number, key) pair
  // added more than once held once. The records are sorted in place the first time.
  std::string FileBytes();
  // The same bytes a window of whole records at a time, to `take` in file order, until it
  // answers false; so that they can be compared with a file without being held whole.
  void FileWindows(const std::function<bool(std::string_view window)>& take);

 private:
  using Key = std::array<char, IndexFile::kKeyLength>;
  void Sort();

  // Each record's number and its place among the records, in one word (index_build.cc).
  std::vector<uint64_t> words_;
  std::vector<Key> keys_;
  bool sorted_ = true;
};

}  // namespace phonedb
