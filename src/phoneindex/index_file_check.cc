#include "phoneindex/index_file_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>

namespace phonedb {

namespace {

constexpr size_t kContentLength = IndexFile::kRecordLength - 2;  // without CR LF
constexpr size_t kKeyOffset = IndexFile::kNumberLength + 1;

std::string LineName(int64_t line) {
  return "line " + std::to_string(line);
}

// Whether `path` names something; false also when it cannot be looked at.
bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The line-end problems of one line: `content` without its line end, `end` the line end as
// the file holds it ("\r\n", "\n"; "\r" or "" for a last line without a whole one).
void CheckLineForm(int64_t line, std::string_view content, std::string_view end, bool last,
                   ProblemList& problems) {
  std::string name = LineName(line);
  if (end != "\r\n" && end != "\n") {
    problems.Add("lines without a line end", name + ", the last, has no line end (" +
                                                 std::to_string(content.size() + end.size()) +
                                                 " bytes, not 23)");
    return;
  }
  if (end == "\n" && content.size() == kContentLength) {
    problems.Add("lines that end with LF alone", name + " ends with LF alone, not CR LF");
    return;
  }
  size_t length = content.size() + end.size();
  if (length != static_cast<size_t>(IndexFile::kRecordLength)) {
    problems.Add("lines of a wrong length", name + (last ? ", the last," : "") + " is " +
                                                std::to_string(length) + " bytes long, not 23");
    return;
  }
  if (end != "\r\n") {
    problems.Add(
        "lines that do not end with CR LF",
        name + " ends with " + Quoted(content.substr(kContentLength)) + " and LF, not CR LF");
  }
}

// Whether a line holds a record's number and key in its first 21 bytes: a line of 21 bytes
// before its line end, or one of 23 bytes whose line end is wrong.
bool ReadsAsRecord(std::string_view content, std::string_view end) {
  return content.size() == kContentLength || (end == "\n" && content.size() == kContentLength + 1);
}

// The content checks of a line that has the length of one: number, separator, order, pairs.
class ContentCheck {
 public:
  explicit ContentCheck(IndexFileReport& report) : report_(report) {}

  void Check(int64_t line, std::string_view content) {
    std::string number(content.substr(0, IndexFile::kNumberLength));
    std::string key(content.substr(kKeyOffset, IndexFile::kKeyLength));
    std::string name = LineName(line);
    if (!IsIndexNumber(number)) {
      report_.problems.Add("numbers that are not ten digits",
                           name + ": the number " + Quoted(number) + " is not ten digits");
      return;
    }
    if (content[IndexFile::kNumberLength] != ' ') {
      report_.problems.Add("separators that are not a blank",
                           name + ": the number is followed by " +
                               Quoted(content.substr(IndexFile::kNumberLength, 1)) +
                               ", not a blank");
    }
    if (!previousNumber_.empty() && number < previousNumber_) {
      report_.problems.Add("lines out of order", name + " is out of order: " + number +
                                                     " comes after " + previousNumber_);
    }
    previousNumber_ = number;
    auto [first, added] = pairs_.emplace(std::make_pair(number, key), line);
    if (!added) {
      report_.problems.Add("repeated pairs", name + " repeats " + LineName(first->second) + ": " +
                                                 number + " under " + Quoted(key));
    }
    report_.lines.push_back({line, std::move(number), std::move(key)});
  }

 private:
  IndexFileReport& report_;
  std::string previousNumber_;
  std::map<std::pair<std::string, std::string>, int64_t> pairs_;
};

}  // namespace

IndexFileReport CheckIndexFile(const PhoneIndex& index) {
  IndexFileReport report;
  if (Exists(index.TemporaryFilePath())) {
    report.problems.Add("files left behind",
                        "phno2key.tmp is left behind by a rewrite of the index that did not end");
  }
  const std::string path = index.FilePath();
  if (!Exists(path)) return report;
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    report.problems.Add("files that cannot be read", "phno2key.txt is not a plain file");
    return report;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  if (in) contents << in.rdbuf();
  if (!in || in.bad()) {
    report.problems.Add("files that cannot be read",
                        "phno2key.txt cannot be read: " + std::string(std::strerror(errno)));
    return report;
  }
  const std::string bytes = contents.str();
  if (bytes.empty()) {
    report.problems.Add("empty index files",
                        "phno2key.txt exists but holds no records (an empty index has no file)");
    return report;
  }
  ContentCheck content(report);
  std::string_view all(bytes);
  int64_t line = 0;
  for (size_t start = 0; start < all.size();) {
    ++line;
    size_t feed = all.find('\n', start);
    size_t next = feed == std::string_view::npos ? all.size() : feed + 1;
    std::string_view text = all.substr(start, next - start);
    std::string_view end = text.ends_with("\r\n") ? "\r\n"
                           : text.ends_with('\n') ? "\n"
                           : text.ends_with('\r') ? "\r"  // a last line cut after its CR
                                                  : "";
    text.remove_suffix(end.size());
    CheckLineForm(line, text, end, next == all.size(), report.problems);
    if (ReadsAsRecord(text, end)) content.Check(line, text.substr(0, kContentLength));
    start = next;
  }
  return report;
}

}  // namespace phonedb
