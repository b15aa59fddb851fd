// The telephone-number index as the tool checks and rebuilds it: its lines read on their own
// (so a file with LF line ends, a cut line or a stray byte is still read and reported in
// words), compared with the numbers the stored entries hold, and written afresh. The format
// is described at the top of phoneindex/index_file.cc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phonedb {

// A number and the key of the entry that holds it: ten bytes each.
struct IndexPair {
  std::string number;
  std::string key;

  bool operator==(const IndexPair&) const = default;
};

// One line of the file, with its line number (from 1).
struct IndexLine {
  IndexPair pair;
  int line = 0;
};

struct IndexProblem {
  int line = 0;  // 0 for a problem of the whole file
  std::string message;
};

struct IndexLines {
  // Every line long enough to hold a number, a blank and a key, whether or not its bytes
  // and line end are right, in file order; a last line without line end that holds at least
  // 12 bytes is read with blanks for its missing bytes, as the program reads it.
  std::vector<IndexLine> lines;
  std::vector<IndexProblem> problems;
};

// Reads the bytes of an index file line by line (a line ends at LF). Reports each line that
// is not 23 bytes ending in CR LF, whose number is not ten digits or whose separator is not a
// blank; a line out of order (its number less than the one before); a line that repeats an
// earlier line's number and key; more than 32,767 lines.
IndexLines ReadIndexLines(std::string_view bytes);

// Reports what differs between the lines and `expected`, the pairs the stored entries hold:
// each expected pair the lines lack, and each line naming a pair no entry holds.
std::vector<IndexProblem> CompareIndexLines(const std::vector<IndexLine>& lines,
                                            const std::vector<IndexPair>& expected);

// The index file holding `pairs`, which are given in the order the entries' writes add them
// (entries in key order, each entry's numbers in field order): sorted by number, equal
// numbers in the order given, a pair given twice written once. Empty for no pairs.
std::string IndexBytes(const std::vector<IndexPair>& pairs);

}  // namespace phonedb
