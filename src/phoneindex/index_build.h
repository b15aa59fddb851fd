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
  // The most entries a build holds; a store of the largest size holds far fewer.
  static constexpr size_t kMaxEntries = size_t{1} << 28;

  // Room for `entries` entries of `records` records in all, so that adding them allocates
  // nothing more.
  void Reserve(size_t entries, size_t records);

  // Adds the records of one entry: its key (cut or blank-filled to ten bytes) with each of
  // `numbers` that is not negative (a number's ten digits read as a decimal integer, below
  // 10^10), in the order given; a number the entry repeats is added once. Each key is added
  // once, as a walk of a table gives them. Adding past kMaxEntries ends the program
  // (FatalError).
  void AddEntry(std::string_view key, const std::array<int64_t, 4>& numbers);

  size_t Count() const { return words_.size(); }

  // The index file's bytes for the records added (the format of index_file.cc): sorted by
  // number, the records of one number in the order they were added. The records are sorted
  // in place the first time.
  std::string FileBytes();
  // The same bytes a window of whole records at a time, to `take` in file order, until it
  // answers false; so that they can be compared with a file without being held whole.
  void FileWindows(const std::function<bool(std::string_view window)>& take);

 private:
  using Key = std::array<char, IndexFile::kKeyLength>;
  void Sort();

  // Each record's number, its entry and its place in the entry, in one word (index_build.cc).
  std::vector<uint64_t> words_;
  std::vector<Key> keys_;  // by entry
  bool sorted_ = true;
};

}  // namespace phonedb
