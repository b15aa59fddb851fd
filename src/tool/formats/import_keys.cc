#include "tool/formats/import_keys.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "platform/replace_file.h"

namespace phonedb {

namespace {

constexpr size_t kKeyLength = kEntryKeyLength;
// What ReadImportKeys leaves room for beyond the file at least: a few hundred lines.
constexpr size_t kRoomAtLeast = 65536;
constexpr size_t kRoomAtMost = size_t{64} << 20;
// An import adds its lines at the end of the file while it holds fewer runs than this; then the
// file is written whole again, in one run. Up to so many runs are searched one by one.
constexpr size_t kMostRuns = 8;
constexpr size_t kRunsSearched = kMostRuns;

bool NeedsEscape(char c) {
  return c == '\\' || c == '\n' || c == '\r';
}

std::string Escaped(const std::string& text) {
  // Most identities hold nothing to escape: they are copied whole.
  if (std::none_of(text.begin(), text.end(), NeedsEscape)) return text;
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Answers nothing when `text` holds a backslash that starts no escape.
std::optional<std::string> Unescaped(std::string_view text) {
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    char next = text[i];
    if (next == '\\') {
      out.push_back('\\');
    } else if (next == 'n') {
      out.push_back('\n');
    } else if (next == 'r') {
      out.push_back('\r');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string LowerAscii(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// A mapping's three texts: its key, its identity as Find and Set take it, and the identity as
// Text writes it.
struct LineMapping {
  std::string_view key;
  std::string_view identity;
  std::string_view escaped;
};

// Lines in the file's order: by key, then by the identity as written.
bool LineBefore(const LineMapping& a, const LineMapping& b) {
  if (int order = a.key.compare(b.key); order != 0) return order < 0;
  return a.escaped < b.escaped;
}

// A hash of an identity eight bytes at a time: identities share long beginnings ("name q"), so
// every word is mixed in by a multiply.
uint64_t HashOf(std::string_view text) {
  constexpr uint64_t kMix = 0x9e3779b97f4a7c15ull;
  uint64_t hash = text.size() * kMix;
  auto mixIn = [&hash](uint64_t word) {
    hash = (hash ^ word) * kMix;
    hash ^= hash >> 29;
  };
  const char* at = text.data();
  size_t left = text.size();
  for (; left >= 8; at += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    mixIn(word);
  }
  // The last bytes as the word that ends with them, read again in part when the text is long
  // enough to have one.
  if (left > 0 && text.size() >= 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + text.size() - 8, 8);
    mixIn(word);
  } else if (left > 0) {
    uint64_t word = 0;
    std::memcpy(&word, at, left);
    mixIn(word);
  }
  return hash ^ (hash >> 32);
}

// The lines of `text`: its line ends, and one more for a last line without one.
size_t LineCount(std::string_view text) {
  size_t lines = 1;
  for (const char* at = text.data();
       const void* end = std::memchr(at, '\n', text.size() - static_cast<size_t>(at - text.data()));
       at = static_cast<const char*>(end) + 1) {
    ++lines;
  }
  return lines;
}

// The lines of a text, each found a few lines before it is read, with the hash its identity
// has when it holds no escape: the slot of that hash is fetched into the cache meanwhile, so
// that the lookups of a file of many lines do not wait for memory one after the other.
class LinesAhead {
 public:
  struct Found {
    size_t start = 0;
    size_t end = 0;      // of the line, before its line end
    bool ended = false;  // whether a line end follows
    uint64_t hash = 0;   // of the bytes after the key and its blank
  };

  LinesAhead(std::string_view text, const std::vector<uint32_t>& slots)
      : text_(text), slots_(slots.data()), mask_(slots.size() - 1) {
    for (size_t i = 0; i < kAhead; ++i) Scan();
  }
  // The next line, or false after the last.
  bool Next(Found& found) {
    if (used_ == scanned_) return false;
    found = ring_[used_++ % kAhead];
    Scan();
    return true;
  }

 private:
  static constexpr size_t kAhead = 8;

  void Scan() {
    if (at_ >= text_.size()) return;
    Found& found = ring_[scanned_++ % kAhead];
    found.start = at_;
    const void* end = std::memchr(text_.data() + at_, '\n', text_.size() - at_);
    found.ended = end != nullptr;
    found.end = end == nullptr ? text_.size()
                               : static_cast<size_t>(static_cast<const char*>(end) - text_.data());
    found.hash = 0;
    if (found.end - found.start > kKeyLength) {
      found.hash = HashOf(
          text_.substr(found.start + kKeyLength + 1, found.end - found.start - kKeyLength - 1));
      __builtin_prefetch(slots_ + (found.hash & mask_));
    }
    at_ = found.end + 1;
  }

  std::string_view text_;
  const uint32_t* slots_;
  size_t mask_;
  std::array<Found, kAhead> ring_;
  size_t scanned_ = 0;
  size_t used_ = 0;
  size_t at_ = 0;  // where the next line to scan starts
};

}  // namespace

std::string ImportIdentity(const IncomingEntry& incoming) {
  const std::string uid = TrimBlanks(incoming.uid);
  if (!uid.empty()) return "uid " + uid;
  std::string digits;
  if (!incoming.numbers.empty()) {
    for (char c : incoming.numbers.front().text) {
      if (c >= '0' && c <= '9') digits.push_back(c);
    }
  }
  std::string identity;
  bool anything = !digits.empty();
  for (int field : {kLastNameField, kFirstNameField, kSecondNameField, kThirdNameField}) {
    std::string name = LowerAscii(TrimBlanks(incoming.texts[static_cast<size_t>(field)]));
    anything = anything || !name.empty();
    identity += name + "|";
  }
  if (!anything) return "";
  return "name " + identity + digits;
}

// The mappings read, as places in the text they were read from: a file of many mappings costs
// its text, two numbers a line and a table of line numbers.
struct ImportKeys::FileMappings {
  static constexpr size_t kNoLine = SIZE_MAX;
  // Set in a Line's size when its identity holds an escape or a carriage return: its texts are
  // then among `specials`.
  static constexpr size_t kSpecial = size_t{1} << (sizeof(size_t) * 8 - 1);

  struct Line {
    size_t start;  // of the line, in `text`
    size_t size;   // of the identity as it stands in `text`, with kSpecial
  };
  struct Special {
    size_t line;
    std::string identity;  // unescaped
    std::string escaped;   // as Text writes it
  };

  // The file's bytes: those of `owned`, or of `mapped`.
  std::string_view text;
  std::string owned;
  MappedFile mapped;
  std::vector<Line> lines;        // the mappings, in the file's order
  std::vector<Special> specials;  // by line
  // Whether `text` is the lines of `lines` and nothing else, one after the other, each as Text
  // writes it (and the text ends with a line end): then an import may add its lines at the end.
  bool linesAsWritten = true;
  // Where a line does not sort after the one before it, a new run of lines begins: the first
  // line of each run. A file Text wrote is one run; each import that added lines at its end
  // added one.
  std::vector<size_t> runStarts{0};
  // Whether `text` is also one run: Text then copies it in runs of bytes.
  bool asWritten = true;
  // Whether `lines` are in key order; when not, and the runs are too many to search one by
  // one, `byKey` numbers them in that order.
  bool keyOrdered = true;
  std::vector<size_t> byKey;
  std::vector<size_t> replacedPlaces;  // of the lines a Set replaced, in the order replaced
  // The lines by identity, open addressed: 1 + the line's number in the low `lineBits` bits,
  // and above them as many bits of the identity's hash as are left, which spare most probes a
  // look at the line; 0 for none. More slots than lines, so that a search always ends.
  std::vector<uint32_t> slots;
  unsigned lineBits = 32;

  // The lines of run `run`: [first, end).
  std::pair<size_t, size_t> Run(size_t run) const {
    return {runStarts[run], run + 1 < runStarts.size() ? runStarts[run + 1] : lines.size()};
  }

  void MakeSlots(size_t count) {
    // At most three in four used: the probes past a slot taken are mostly in the cache line
    // already fetched, and the hash bits spare them a look at the line.
    size_t size = 2;
    while (3 * size < 4 * count) size *= 2;
    slots.assign(size, 0);
    lineBits = 1;
    while (lineBits < 32 && (uint64_t{1} << lineBits) <= count) ++lineBits;
  }
  uint32_t TagOf(uint64_t hash) const {
    return static_cast<uint32_t>(((hash >> 32) << lineBits) & UINT32_MAX);
  }
  uint32_t LineMask() const { return static_cast<uint32_t>((uint64_t{1} << lineBits) - 1); }
  // The slot of the line `line` of an identity of hash `hash`.
  uint32_t SlotFor(size_t line, uint64_t hash) const {
    return TagOf(hash) | static_cast<uint32_t>(line + 1);
  }
  size_t LineIn(uint32_t slot) const { return (slot & LineMask()) - 1; }

  const Special& SpecialOf(size_t line) const {
    return *std::lower_bound(specials.begin(), specials.end(), line,
                             [](const Special& s, size_t l) { return s.line < l; });
  }
  std::string_view Key(size_t line) const {
    return std::string_view(text).substr(lines[line].start, kKeyLength);
  }
  std::string_view Identity(size_t line) const {
    const Line& at = lines[line];
    if ((at.size & kSpecial) != 0) return SpecialOf(line).identity;
    return std::string_view(text).substr(at.start + kKeyLength + 1, at.size);
  }
  LineMapping Mapping(size_t line) const {
    const Line& at = lines[line];
    if ((at.size & kSpecial) != 0) {
      const Special& special = SpecialOf(line);
      return {Key(line), special.identity, special.escaped};
    }
    const std::string_view identity = Identity(line);
    return {Key(line), identity, identity};
  }

  // The slot that holds `identity`, or the free one where it would go.
  uint32_t& SlotOf(std::string_view identity, uint64_t hash) {
    const size_t mask = slots.size() - 1;
    const uint32_t tag = TagOf(hash);
    const uint32_t lineMask = LineMask();
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      uint32_t& slot = slots[at];
      if (slot == 0) return slot;
      if ((slot & ~lineMask) == tag && Identity(LineIn(slot)) == identity) return slot;
    }
  }
  // The line of `identity`, or kNoLine.
  size_t Of(std::string_view identity) {
    if (slots.empty()) return kNoLine;
    const uint32_t slot = SlotOf(identity, HashOf(identity));
    return slot == 0 ? kNoLine : LineIn(slot);
  }
  // The lines no Set replaced, in the file's order.
  template <typename Visit>
  void ForEachKept(Visit visit) const {
    std::vector<size_t> replaced = replacedPlaces;
    std::sort(replaced.begin(), replaced.end());
    auto next = replaced.begin();
    for (size_t line = 0; line < lines.size(); ++line) {
      if (next != replaced.end() && *next == line) {
        ++next;
      } else {
        visit(line);
      }
    }
  }

  // What is wrong with the line at `start`, whose identity then goes in `lines` (and
  // `specials`); nothing when it is a mapping.
  const char* Read(size_t start, size_t end);
  // Each "the identity of line " in `problems` at `pending`'s places completed with the number
  // of the line it names, the text counted through once.
  void NameFirstLines(std::vector<std::pair<size_t, size_t>>& pending,
                      std::vector<std::string>& problems) const;
  // Text for a file read as Text writes it, with the lines of Set, sorted, merged in.
  std::string TextInRuns(const std::vector<LineMapping>& set) const;
  // The same, made in `text` itself by moving what was read towards its end, when no Set
  // replaced a line; the mappings read are then gone.
  void TextInPlace(const std::vector<LineMapping>& set);
  // Where each line of `set`, sorted, goes among the lines read: the number of the first line
  // read that sorts after it.
  std::vector<size_t> PlacesOf(const std::vector<LineMapping>& set) const;
  size_t StartOf(size_t place) const {
    return place == lines.size() ? text.size() : lines[place].start;
  }
};

const char* ImportKeys::FileMappings::Read(size_t start, size_t end) {
  const std::string_view line = std::string_view(text).substr(start, end - start);
  if (line.size() < kKeyLength + 1) return "shorter than a key and a blank";
  if (line[kKeyLength] != ' ') return "no blank after the key";
  if (std::memchr(line.data(), '\0', kKeyLength) != nullptr ||
      std::memchr(line.data(), '\r', kKeyLength) != nullptr) {
    return "a key that holds a control character";
  }
  const std::string_view rest = line.substr(kKeyLength + 1);
  if (!rest.starts_with("uid ") && !rest.starts_with("name ")) {
    return "neither \"uid \" nor \"name \" after the key";
  }
  const bool escapes = std::memchr(rest.data(), '\\', rest.size()) != nullptr;
  const bool returns = std::memchr(rest.data(), '\r', rest.size()) != nullptr;
  if (!escapes && !returns) {
    lines.push_back({start, rest.size()});
    return nullptr;
  }
  std::optional<std::string> identity = Unescaped(rest);
  if (!identity) return "a backslash that starts no escape";
  // A carriage return standing for itself is written escaped.
  std::string escaped = returns ? Escaped(*identity) : std::string(rest);
  specials.push_back({lines.size(), std::move(*identity), std::move(escaped)});
  lines.push_back({start, rest.size() | kSpecial});
  return nullptr;
}

void ImportKeys::FileMappings::NameFirstLines(std::vector<std::pair<size_t, size_t>>& pending,
                                              std::vector<std::string>& problems) const {
  std::sort(pending.begin(), pending.end(),
            [](const auto& a, const auto& b) { return a.second < b.second; });
  size_t counted = 0;  // of `text`
  size_t number = 1;   // of the line at `counted`
  for (const auto& [problem, line] : pending) {
    const size_t start = lines[line].start;
    for (const char* at = text.data() + counted;
         const void* end = std::memchr(at, '\n', start - counted);
         at = static_cast<const char*>(end) + 1) {
      ++number;
      counted = static_cast<size_t>(static_cast<const char*>(end) + 1 - text.data());
    }
    counted = start;
    problems[problem] += std::to_string(number) + " again";
  }
}

std::string MapImportKeys(const std::string& path, MappedFile& mapped) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot open ") + path + ": " + std::strerror(errno);
  struct stat info;
  std::string problem;
  if (::fstat(fd, &info) != 0) {
    problem = std::string("cannot read ") + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode) || !mapped.Map(fd, static_cast<size_t>(info.st_size))) {
    problem = "cannot map " + path;
  }
  ::close(fd);
  return problem;
}

std::string ReadImportKeys(const std::string& path, std::string& text) {
  // Room for half as many lines again, which costs nothing until it is written; a file too
  // large for that is written again through a copy instead.
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    const auto size = static_cast<size_t>(info.st_size);
    text.reserve(size + std::min(size / 2, kRoomAtMost) + kRoomAtLeast);
  }
  return ReadWholeFile(path, text);
}

ImportKeys::ImportKeys() : file_(std::make_unique<FileMappings>()) {}
ImportKeys::~ImportKeys() = default;
ImportKeys::ImportKeys(ImportKeys&&) noexcept = default;
ImportKeys& ImportKeys::operator=(ImportKeys&&) noexcept = default;

ImportKeys ImportKeys::Parse(std::string text, std::vector<std::string>& problems) {
  ImportKeys keys;
  keys.file_->owned = std::move(text);
  keys.file_->text = keys.file_->owned;
  keys.ParseText(problems);
  return keys;
}

ImportKeys ImportKeys::Parse(MappedFile mapped, std::vector<std::string>& problems) {
  ImportKeys keys;
  keys.file_->mapped = std::move(mapped);
  keys.file_->text = keys.file_->mapped.Bytes();
  keys.ParseText(problems);
  return keys;
}

void ImportKeys::ParseText(std::vector<std::string>& problems) {
  FileMappings& file = *file_;
  const std::string_view all = file.text;
  const size_t lines = LineCount(all);
  file.lines.reserve(lines);
  file.MakeSlots(lines);
  std::vector<std::pair<size_t, size_t>> repeats;  // a problem's place, the line repeated
  LinesAhead ahead(all, file.slots);
  LinesAhead::Found found;
  size_t number = 0;
  auto where = [&number] { return "line " + std::to_string(number) + ": "; };
  while (ahead.Next(found)) {
    const size_t start = found.start;
    const size_t end = found.end;
    ++number;
    if (!found.ended) {
      problems.push_back(where() + "the last line has no line end");
      file.linesAsWritten = false;
    }
    if (const char* problem = file.Read(start, end)) {
      problems.push_back(where() + problem);
      file.linesAsWritten = false;
      continue;
    }
    const size_t line = file.lines.size() - 1;
    const bool special = (file.lines.back().size & FileMappings::kSpecial) != 0;
    const std::string_view identity = file.Identity(line);
    const uint64_t hash = special ? HashOf(identity) : found.hash;
    if (uint32_t& slot = file.SlotOf(identity, hash); slot != 0) {
      repeats.emplace_back(problems.size(), file.LineIn(slot));
      problems.push_back(where() + "the identity of line ");
      if (special) file.specials.pop_back();
      file.lines.pop_back();
      file.linesAsWritten = false;
    } else {
      slot = file.SlotFor(line, hash);
      if (line > 0) {
        const LineMapping before = file.Mapping(line - 1);
        const LineMapping mapping = file.Mapping(line);
        if (!LineBefore(before, mapping)) file.runStarts.push_back(line);
        if (mapping.key < before.key) file.keyOrdered = false;
      }
      // An identity escaped afresh (a carriage return read as itself) is not written as read.
      if (special && file.specials.back().escaped !=
                         all.substr(start + kKeyLength + 1, end - start - kKeyLength - 1)) {
        file.linesAsWritten = false;
      }
    }
  }
  if (!repeats.empty()) file.NameFirstLines(repeats, problems);
  file.asWritten = file.linesAsWritten && file.runStarts.size() == 1;
  if (!file.keyOrdered && file.runStarts.size() > kRunsSearched) {
    file.byKey.resize(file.lines.size());
    for (size_t line = 0; line < file.lines.size(); ++line) file.byKey[line] = line;
    std::stable_sort(file.byKey.begin(), file.byKey.end(),
                     [&file](size_t a, size_t b) { return file.Key(a) < file.Key(b); });
  }
}

std::optional<std::string> ImportKeys::Find(const std::string& identity) const {
  if (uint32_t number = setIdentities_.Find(identity); number != StringTable::kNone) {
    return setKeys_[number];
  }
  // A line a Set replaced has its identity among those of Set.
  if (size_t line = file_->Of(identity); line != FileMappings::kNoLine) {
    return std::string(file_->Key(line));
  }
  return std::nullopt;
}

void ImportKeys::Set(const std::string& identity, const std::string& key) {
  if (uint32_t number = setIdentities_.Find(identity); number != StringTable::kNone) {
    if (setKeys_[number] != key) {
      setKeys_[number] = key;
      changed_ = true;
    }
    return;
  }
  if (size_t line = file_->Of(identity); line != FileMappings::kNoLine) {
    if (file_->Key(line) == key) return;
    // Replaced once: a later Set of the identity changes the mapping of Set only.
    file_->replacedPlaces.push_back(line);
  }
  bool added = false;
  setIdentities_.Add(identity, added);
  setKeys_.push_back(key);
  changed_ = true;
}

bool ImportKeys::empty() const {
  // A mapping read that a Set replaced is among those of Set.
  return setIdentities_.empty() && file_->lines.empty();
}

bool ImportKeys::FileKeeps(std::string_view key) const {
  const FileMappings& file = *file_;
  auto keyBefore = [&file](size_t line, std::string_view k) { return file.Key(line) < k; };
  if (!file.byKey.empty()) {
    auto at = std::lower_bound(file.byKey.begin(), file.byKey.end(), key, keyBefore);
    return at != file.byKey.end() && file.Key(*at) == key;
  }
  // The lines themselves, each run (in key order) searched by their number.
  for (size_t run = 0; run < file.runStarts.size(); ++run) {
    auto [low, end] = file.Run(run);
    size_t high = end;
    while (low < high) {
      const size_t middle = low + (high - low) / 2;
      if (keyBefore(middle, key)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low < end && file.Key(low) == key) return true;
  }
  return false;
}

std::map<std::string, std::string> ImportKeys::keys() const {
  std::map<std::string, std::string> all;
  for (uint32_t number = 0; number < setIdentities_.size(); ++number) {
    all.emplace(setIdentities_.At(number), setKeys_[number]);
  }
  file_->ForEachKept([&](size_t line) { all.emplace(file_->Identity(line), file_->Key(line)); });
  return all;
}

std::vector<std::string_view> ImportKeys::MappedKeys() const {
  std::vector<std::string_view> keys;
  keys.reserve(file_->lines.size() + setKeys_.size());
  file_->ForEachKept([&](size_t line) { keys.push_back(file_->Key(line)); });
  // A file written by Text is in key order already.
  if (!file_->keyOrdered) std::sort(keys.begin(), keys.end());
  const auto fromFile = static_cast<std::ptrdiff_t>(keys.size());
  for (const std::string& key : setKeys_) keys.push_back(key);
  std::sort(keys.begin() + fromFile, keys.end());
  std::inplace_merge(keys.begin(), keys.begin() + fromFile, keys.end());
  return keys;
}

namespace {

// The lines of the mappings of Set, sorted, in `lines`; the escaped identities they view are in
// what it answers.
std::vector<std::string> SetLines(const StringTable& setIdentities,
                                  const std::vector<std::string>& setKeys,
                                  std::vector<LineMapping>& lines) {
  std::vector<std::string> escapes;
  lines.reserve(setIdentities.size());
  for (uint32_t number = 0; number < setIdentities.size(); ++number) {
    const std::string_view identity = setIdentities.At(number);
    if (std::any_of(identity.begin(), identity.end(), NeedsEscape)) {
      escapes.push_back(Escaped(std::string(identity)));
    }
  }
  // `escapes` holds still from here, so its strings can be viewed.
  size_t escape = 0;
  for (uint32_t number = 0; number < setIdentities.size(); ++number) {
    const std::string_view identity = setIdentities.At(number);
    const bool plain = std::none_of(identity.begin(), identity.end(), NeedsEscape);
    lines.push_back({setKeys[number], identity, plain ? identity : escapes[escape++]});
  }
  std::sort(lines.begin(), lines.end(), LineBefore);
  return escapes;
}

}  // namespace

bool ImportKeys::Appendable() const {
  const FileMappings& file = *file_;
  return file.linesAsWritten && file.replacedPlaces.empty() && !file.lines.empty() &&
         file.runStarts.size() < kMostRuns;
}

std::string ImportKeys::AppendedText() const {
  std::vector<LineMapping> set;
  const std::vector<std::string> escapes = SetLines(setIdentities_, setKeys_, set);
  std::string text;
  for (const LineMapping& line : set) {
    text.append(line.key).append(" ").append(line.escaped).append("\n");
  }
  return text;
}

std::string ImportKeys::Text() && {
  FileMappings& file = *file_;
  // Made in place only in the text read into memory of its own, not in a mapped file.
  if (!file.asWritten || !file.replacedPlaces.empty() || file.text.data() != file.owned.data()) {
    return Text();
  }
  std::vector<LineMapping> set;
  const std::vector<std::string> escapes = SetLines(setIdentities_, setKeys_, set);
  file.TextInPlace(set);
  return std::move(file.owned);
}

std::string ImportKeys::Text() const& {
  std::vector<LineMapping> set;
  const std::vector<std::string> escapes = SetLines(setIdentities_, setKeys_, set);
  if (file_->asWritten) return file_->TextInRuns(set);
  // The lines read stay in the order they came, which is the file's when Text wrote it; the
  // few of Set, sorted, are merged in.
  std::vector<LineMapping> read;
  read.reserve(file_->lines.size());
  // Run by run: each is in order, so the runs are merged into one.
  std::vector<size_t> runEnds;  // in `read`
  size_t run = 0;
  file_->ForEachKept([&](size_t line) {
    for (; file_->Run(run).second <= line; ++run) runEnds.push_back(read.size());
    read.push_back(file_->Mapping(line));
  });
  runEnds.push_back(read.size());
  for (size_t end = 1; end < runEnds.size(); ++end) {
    std::inplace_merge(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(runEnds[end - 1]),
                       read.begin() + static_cast<std::ptrdiff_t>(runEnds[end]), LineBefore);
  }
  size_t size = 0;
  for (const auto* lines : {&read, &set}) {
    for (const LineMapping& line : *lines) size += line.key.size() + line.escaped.size() + 2;
  }
  std::string text;
  text.reserve(size);
  auto write = [&text](const LineMapping& line) {
    text.append(line.key).append(" ").append(line.escaped).append("\n");
  };
  auto next = set.begin();
  for (const LineMapping& line : read) {
    for (; next != set.end() && LineBefore(*next, line); ++next) write(*next);
    write(line);
  }
  for (; next != set.end(); ++next) write(*next);
  return text;
}

// The lines of Set, each put in before the first line read that sorts after it, and the text
// read copied around them in runs, without the lines a Set replaced: one buffer of the size
// the file will have.
std::string ImportKeys::FileMappings::TextInRuns(const std::vector<LineMapping>& set) const {
  const FileMappings& file = *this;
  std::vector<size_t> replaced = file.replacedPlaces;
  std::sort(replaced.begin(), replaced.end());
  const std::string_view read = file.text;
  size_t size = read.size();
  for (size_t place : replaced) size -= StartOf(place + 1) - StartOf(place);
  for (const LineMapping& line : set) size += line.key.size() + line.escaped.size() + 2;
  std::string out;
  out.reserve(size);
  size_t copied = 0;  // of `read`
  auto next = replaced.begin();
  auto copyUpTo = [&](size_t place) {
    // The lines read before `place` not yet copied, less those replaced.
    for (; next != replaced.end() && *next < place; ++next) {
      out.append(read.substr(copied, StartOf(*next) - copied));
      copied = StartOf(*next + 1);
    }
    out.append(read.substr(copied, StartOf(place) - copied));
    copied = StartOf(place);
  };
  const std::vector<size_t> places = PlacesOf(set);
  for (size_t i = 0; i < set.size(); ++i) {
    copyUpTo(places[i]);
    out.append(set[i].key).append(" ").append(set[i].escaped).append("\n");
  }
  copyUpTo(file.lines.size());
  return out;
}

std::vector<size_t> ImportKeys::FileMappings::PlacesOf(const std::vector<LineMapping>& set) const {
  // Each search starts from the place of the line before.
  std::vector<size_t> places;
  places.reserve(set.size());
  size_t from = 0;
  for (const LineMapping& line : set) {
    size_t high = lines.size();
    while (from < high) {
      const size_t middle = from + (high - from) / 2;
      if (LineBefore(Mapping(middle), line)) {
        from = middle + 1;
      } else {
        high = middle;
      }
    }
    places.push_back(from);
  }
  return places;
}

void ImportKeys::FileMappings::TextInPlace(const std::vector<LineMapping>& set) {
  // Where each new line goes in the text read, before it grows.
  std::vector<size_t> places = PlacesOf(set);
  for (size_t& place : places) place = StartOf(place);
  const size_t readSize = owned.size();
  size_t size = readSize;
  for (const LineMapping& line : set) size += line.key.size() + line.escaped.size() + 2;
  // From the end: the lines read after a new line's place move up to make room for it, so
  // that nothing is overwritten before it has moved.
  owned.resize(size);
  text = owned;
  char* const bytes = owned.data();
  size_t readEnd = readSize;
  size_t to = size;
  for (size_t i = set.size(); i-- > 0;) {
    const size_t from = places[i];
    to -= readEnd - from;
    std::memmove(bytes + to, bytes + from, readEnd - from);
    readEnd = from;
    const LineMapping& line = set[i];
    bytes[--to] = '\n';
    to -= line.escaped.size();
    std::memcpy(bytes + to, line.escaped.data(), line.escaped.size());
    bytes[--to] = ' ';
    to -= line.key.size();
    std::memcpy(bytes + to, line.key.data(), line.key.size());
  }
  // Nothing read is left to find: what stays is the mappings of Set.
  lines.clear();
  specials.clear();
  slots.clear();
  byKey.clear();
}

}  // namespace phonedb
