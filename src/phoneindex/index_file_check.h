// The check of the phone-number index file on its own, without the entries: does every line
// have the 23-byte form, are the lines sorted by number, is each (number, key) pair there once,
// and is nothing left behind by a rewrite. It reads the files and changes nothing. The check
// against the stored entries builds on it (record/index_check.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "phoneindex/phone_index.h"
#include "phoneindex/problem_list.h"

namespace phonedb {

// One line of the file that reads as a number and a key: ten digits, then (after the byte that
// should be a blank) ten bytes of key.
struct IndexFileLine {
  int64_t line = 0;  // counted from 1
  std::string number;
  std::string key;
};

struct IndexFileReport {
  // Every line whose first 21 bytes give a number of ten digits and a key, in file order; also
  // those with a wrong line end (LF alone, another byte before the LF, none on the last line) or
  // a wrong separator, whose content can still be read.
  std::vector<IndexFileLine> lines;
  ProblemList problems;
};

// Reads "phno2key.txt" of `index` line by line (a line ends at a line feed, or at the end of the
// file) and reports, each in words: a line that ends with LF alone instead of CR LF, or with
// another byte than CR before its LF; a line that is not 23 bytes long with its line end (a short
// last line, a last line without its line end among them); a number that is not ten ASCII digits; a
// separator that is not a blank; a line whose number is smaller than the one before it; a (number,
// key) pair that an earlier line already holds; an index file that exists but holds no records; a
// "phno2key.tmp" left behind. An absent index file is an empty index and no problem; a file that
// cannot be read is one.
[[nodiscard]] IndexFileReport CheckIndexFile(const PhoneIndex& index);

}  // namespace phonedb
