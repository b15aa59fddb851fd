#include "tool/index_lines.h"

#include <algorithm>
#include <set>

#include "phoneindex/index_file.h"

namespace phonedb {

namespace {

constexpr size_t kFieldLength = 10;
constexpr size_t kLineLength = IndexFile::kRecordLength;  // CR LF included

bool IsTenDigits(std::string_view text) {
  return text.size() == kFieldLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Bytes shown in a message: printable ASCII as it is, anything else as \xHH.
std::string Shown(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127) {
      out.push_back(c);
    } else {
      out += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
    }
  }
  return out;
}

std::string Named(const IndexPair& pair) {
  return Shown(pair.number) + " " + Shown(pair.key);
}

// The form of one line: length and line end. Answers false when the line cannot hold a
// number, a blank and a key at all.
bool CheckLineForm(std::string_view text, bool ended, int line, IndexProblem& problem) {
  problem = {line, ""};
  const size_t length = text.size() + (ended ? 1 : 0);
  const bool crlf = ended && !text.empty() && text.back() == '\r';
  if (!ended) {
    problem.message = "no line end after the last line";
  } else if (!crlf && length == kLineLength - 1) {
    problem.message = "the line ends with LF alone, not CR LF";
  } else if (length != kLineLength) {
    problem.message = std::to_string(length) + " bytes, not 23";
  } else if (!crlf) {
    problem.message = "the line does not end with CR LF";
  }
  return text.size() >= 2 * kFieldLength + 1;
}

}  // namespace

IndexLines ReadIndexLines(std::string_view bytes) {
  IndexLines result;
  std::set<std::pair<std::string, std::string>> seen;
  size_t position = 0;
  int line = 0;
  while (position < bytes.size()) {
    size_t end = bytes.find('\n', position);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = bytes.size();
    std::string_view text = bytes.substr(position, end - position);
    position = ended ? end + 1 : end;
    ++line;

    IndexProblem form;
    const bool whole = CheckLineForm(text, ended, line, form);
    if (!form.message.empty()) result.problems.push_back(form);
    // A last line cut short is read as the program reads it: its missing bytes blanks, when
    // it holds at least the number, the blank and one byte of the key.
    std::string completed;
    if (!whole && !ended && text.size() >= kFieldLength + 2) {
      completed = std::string(text);
      completed.resize(2 * kFieldLength + 1, ' ');
      text = completed;
    } else if (!whole) {
      continue;
    }
    IndexPair pair{std::string(text.substr(0, kFieldLength)),
                   std::string(text.substr(kFieldLength + 1, kFieldLength))};
    if (!IsTenDigits(pair.number)) {
      result.problems.push_back({line, "the number " + Shown(pair.number) + " is not ten digits"});
    }
    if (text[kFieldLength] != ' ') {
      result.problems.push_back({line, "no blank between the number and the key"});
    }
    if (!result.lines.empty() && pair.number < result.lines.back().pair.number) {
      result.problems.push_back({line, "out of order: " + Shown(pair.number) + " after " +
                                           Shown(result.lines.back().pair.number)});
    }
    if (!seen.insert({pair.number, pair.key}).second) {
      result.problems.push_back({line, "repeats " + Named(pair) + " of an earlier line"});
    }
    result.lines.push_back({std::move(pair), line});
  }
  return result;
}

std::vector<IndexProblem> CompareIndexLines(const std::vector<IndexLine>& lines,
                                            const std::vector<IndexPair>& expected) {
  std::vector<IndexProblem> problems;
  std::set<std::pair<std::string, std::string>> held;
  for (const IndexPair& pair : expected) held.insert({pair.number, pair.key});
  std::set<std::pair<std::string, std::string>> indexed;
  for (const IndexLine& line : lines) {
    indexed.insert({line.pair.number, line.pair.key});
    if (held.count({line.pair.number, line.pair.key}) == 0) {
      problems.push_back({line.line, Named(line.pair) + ": no stored entry with this key holds "
                                                        "this number"});
    }
  }
  std::set<std::pair<std::string, std::string>> reported;
  for (const IndexPair& pair : expected) {
    if (indexed.count({pair.number, pair.key}) == 0 &&
        reported.insert({pair.number, pair.key}).second) {
      problems.push_back({0, "the number " + Shown(pair.number) + " of the entry " +
                                 Shown(pair.key) + " is not in the index"});
    }
  }
  return problems;
}

std::string IndexBytes(const std::vector<IndexPair>& pairs) {
  std::vector<IndexPair> ordered;
  std::set<std::pair<std::string, std::string>> seen;
  for (const IndexPair& pair : pairs) {
    if (seen.insert({pair.number, pair.key}).second) ordered.push_back(pair);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const IndexPair& a, const IndexPair& b) { return a.number < b.number; });
  std::string bytes;
  bytes.reserve(ordered.size() * kLineLength);
  for (const IndexPair& pair : ordered) bytes += pair.number + " " + pair.key + "\r\n";
  return bytes;
}

}  // namespace phonedb
