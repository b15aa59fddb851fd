// The file "database-sync", UTF-8 text, lines ended by LF:
//
//   line        form                                      what it holds
//   first       phonedb-sync 1                            the format and its version
//   second      vdir PATH                                 the vdir last synced, absolute
//   every other entry KEY FILE UID ENTRY_HASH FILE_HASH   one entry and its card
//
// The words of a line are separated by one blank. KEY is the stored key (10 bytes, blanks
// included), FILE the card file's name in the vdir, UID the card's UID and PATH the vdir's
// path, each with every byte below "!" or above "~" and every "%" written as "%" and two
// upper-case hex digits (a blank is "%20"). ENTRY_HASH is the hash of the stored record
// (393 bytes), FILE_HASH that of the card file's bytes, both as SyncHash gives them. The
// entry lines are in key order; no key and no file name stands twice; a file name is never
// empty and holds no "/".
#include "tool/jobs/sync_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "platform/replace_file.h"

namespace phonedb {

namespace {

constexpr std::string_view kHeader = "phonedb-sync 1";
constexpr std::string_view kVdirWord = "vdir ";
constexpr std::string_view kEntryWord = "entry";

std::string Encoded(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte <= ' ' || byte > '~' || c == '%') {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The text of an encoded word; false when a "%" is not followed by two hex digits.
bool Decoded(std::string_view word, std::string& text) {
  text.clear();
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      text += word[i];
      continue;
    }
    if (i + 2 >= word.size()) return false;
    int high = HexDigit(word[i + 1]);
    int low = HexDigit(word[i + 2]);
    if (high < 0 || low < 0) return false;
    text += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

bool IsHash(std::string_view word) {
  return word.size() == 16 && word.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t start = 0;
  for (size_t blank; (blank = line.find(' ', start)) != std::string_view::npos; start = blank + 1) {
    words.push_back(line.substr(start, blank - start));
  }
  words.push_back(line.substr(start));
  return words;
}

// What is wrong with an entry line, or the empty text; the entry goes to `state`.
std::string ParseEntry(std::string_view line, SyncState& state, std::set<std::string>& files) {
  std::vector<std::string_view> words = Words(line);
  if (words.size() != 6 || words[0] != kEntryWord) {
    return "not \"entry KEY FILE UID ENTRY_HASH FILE_HASH\"";
  }
  std::string key;
  SyncedEntry entry;
  if (!Decoded(words[1], key) || !Decoded(words[2], entry.file) || !Decoded(words[3], entry.uid)) {
    return "a \"%\" not followed by two upper-case hex digits";
  }
  if (key.size() != 10) return "a key of " + std::to_string(key.size()) + " bytes, not 10";
  if (entry.file.empty() || entry.file.find('/') != std::string::npos || entry.file == "." ||
      entry.file == "..") {
    return "the file name \"" + entry.file + "\" is not a name in the vdir";
  }
  if (!IsHash(words[4]) || !IsHash(words[5])) return "a hash that is not 16 hex digits";
  entry.entryHash = std::string(words[4]);
  entry.fileHash = std::string(words[5]);
  if (!state.entries.empty() && key <= state.entries.rbegin()->first) {
    return state.entries.count(key) > 0 ? "the key " + key + " a second time"
                                        : "the key " + key + " out of key order";
  }
  if (!files.insert(entry.file).second) return "the file " + entry.file + " a second time";
  state.entries.emplace(key, std::move(entry));
  return "";
}

}  // namespace

std::string SyncHash(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static const char* kHex = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<size_t>(i)] = kHex[hash & 15];
  return text;
}

std::string FormatSyncState(const SyncState& state) {
  std::string text =
      std::string(kHeader) + "\n" + std::string(kVdirWord) + Encoded(state.vdir) + "\n";
  for (const auto& [key, entry] : state.entries) {
    text += std::string(kEntryWord) + " " + Encoded(key) + " " + Encoded(entry.file) + " " +
            Encoded(entry.uid) + " " + entry.entryHash + " " + entry.fileHash + "\n";
  }
  return text;
}

std::vector<std::string> ParseSyncState(std::string_view text, SyncState& state) {
  state = SyncState{};
  std::vector<std::string> problems;
  std::set<std::string> files;
  size_t start = 0;
  int number = 0;
  if (!text.empty() && text.back() != '\n') problems.push_back("the last line has no line end");
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    std::string problem;
    if (number == 1) {
      if (line != kHeader) problem = "not \"" + std::string(kHeader) + "\"";
    } else if (number == 2) {
      if (line.substr(0, kVdirWord.size()) != kVdirWord ||
          !Decoded(line.substr(kVdirWord.size()), state.vdir) || state.vdir.empty() ||
          state.vdir[0] != '/') {
        problem = "not \"vdir PATH\" with an absolute path";
      }
    } else {
      problem = ParseEntry(line, state, files);
    }
    if (!problem.empty()) problems.push_back("line " + std::to_string(number) + ": " + problem);
  }
  if (number < 2 && problems.empty()) problems.push_back("no vdir line");
  return problems;
}

std::vector<std::string> ReadSyncState(const std::string& path, SyncState& state) {
  state = SyncState{};
  struct stat info;
  if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return {};
  std::string text;
  std::string problem = ReadWholeFile(path, text);
  if (!problem.empty()) return {problem};
  std::vector<std::string> problems = ParseSyncState(text, state);
  for (std::string& line : problems) line.insert(0, path + ": ");
  return problems;
}

std::string WriteSyncState(const std::string& path, const SyncState& state) {
  return ReplaceFile(path, FormatSyncState(state));
}

}  // namespace phonedb
