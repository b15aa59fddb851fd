// The problems a check finds, in words, for a person to read: at most a few of each kind word
// for word, the rest counted, so a file that is wrong on every line gives a short report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace phonedb {

class ProblemList {
 public:
  // Of each kind the first `perKind` problems are kept word for word.
  explicit ProblemList(int64_t perKind = 20) : perKind_(perKind) {}

  // Notes one problem. `kind` names the problem in general, in the plural ("lines that end with
  // LF alone"); `text` tells this one ("line 3 ends with LF alone, not CR LF").
  void Add(std::string_view kind, std::string text);

  // The problems in the order found; after them, for each kind that had more than `perKind`,
  // one line telling how many more there were ("... and 412 more lines that end with LF
  // alone"). Empty when nothing was found.
  std::vector<std::string> Lines() const;

  bool Empty() const { return kinds_.empty(); }
  // How many problems of this kind were noted, kept or not.
  int64_t Count(std::string_view kind) const;

 private:
  struct Kind {
    std::string name;
    int64_t count = 0;
  };
  int64_t perKind_;
  std::vector<Kind> kinds_;
  std::vector<std::string> kept_;
};

// `bytes` in double quotes, printable ASCII as it is and every other byte (the backslash and the
// quote too) as \xNN, so a key of zero bytes or a stray control character can be told apart.
std::string Quoted(std::string_view bytes);

}  // namespace phonedb
