#include "tool/formats/import_keys.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>

#include "entry/entry_image.h"
#include "entry/text_rules.h"

namespace phonedb {

namespace {

constexpr size_t kKeyLength = kEntryKeyLength;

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

// A line's mapping, as views of the file's text where its identity holds no escape and
// through `extras` (strings that stay where they are) where it does.
struct LineMapping {
  std::string_view key;
  std::string_view identity;  // as Find and Set take it
  std::string_view escaped;   // as Text writes it
};

std::optional<std::string> LineProblem(std::string_view line, std::deque<std::string>& extras,
                                       LineMapping& mapping) {
  if (line.size() < kKeyLength + 1) return "shorter than a key and a blank";
  if (line[kKeyLength] != ' ') return "no blank after the key";
  mapping.key = line.substr(0, kKeyLength);
  if (std::any_of(mapping.key.begin(), mapping.key.end(),
                  [](char c) { return c == '\0' || c == '\r'; })) {
    return "a key that holds a control character";
  }
  std::string_view rest = line.substr(kKeyLength + 1);
  if (!rest.starts_with("uid ") && !rest.starts_with("name ")) {
    return "neither \"uid \" nor \"name \" after the key";
  }
  mapping.identity = rest;
  mapping.escaped = rest;
  if (rest.find('\\') != std::string_view::npos) {
    std::optional<std::string> text = Unescaped(rest);
    if (!text) return "a backslash that starts no escape";
    mapping.identity = extras.emplace_back(std::move(*text));
  }
  // A carriage return standing for itself is written escaped.
  if (rest.find('\r') != std::string_view::npos) {
    mapping.escaped = extras.emplace_back(Escaped(std::string(mapping.identity)));
  }
  return std::nullopt;
}

// Lines in the file's order: by key, then by the identity as written.
bool LineBefore(const LineMapping& a, const LineMapping& b) {
  if (int order = a.key.compare(b.key); order != 0) return order < 0;
  return a.escaped < b.escaped;
}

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

struct ImportKeys::FileMappings {
  std::string text;
  std::deque<std::string> extras;  // identities unescaped, and escaped afresh
  struct Read : LineMapping {
    int line = 0;
    bool replaced = false;  // a Set gave its identity another key
  };
  std::vector<Read> mappings;  // in the file's order
  // Whether `text` is the lines of `mappings` and nothing else, one after the other, in the
  // order Text writes them and each as Text writes it: Text then copies it in runs.
  bool asWritten = true;
  std::vector<size_t> replacedPlaces;  // of the mappings a Set replaced, in the order replaced
  // The mappings by identity, open addressed: 1 + the index of a mapping, or 0 for none. More
  // slots than mappings, so that a search always ends; a file of many mappings is read with
  // one allocation for all of them.
  std::vector<uint32_t> slots;

  // The slot that holds `identity`, or the free one where it would go.
  uint32_t& SlotOf(std::string_view identity) {
    const size_t mask = slots.size() - 1;
    for (size_t at = std::hash<std::string_view>{}(identity)&mask;; at = (at + 1) & mask) {
      uint32_t& slot = slots[at];
      if (slot == 0 || mappings[slot - 1].identity == identity) return slot;
    }
  }
  Read* Of(std::string_view identity) {
    if (slots.empty()) return nullptr;
    const uint32_t slot = SlotOf(identity);
    if (slot == 0 || mappings[slot - 1].replaced) return nullptr;
    return &mappings[slot - 1];
  }
};

namespace {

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

}  // namespace

ImportKeys::ImportKeys() : file_(std::make_unique<FileMappings>()) {}
ImportKeys::~ImportKeys() = default;
ImportKeys::ImportKeys(ImportKeys&&) noexcept = default;
ImportKeys& ImportKeys::operator=(ImportKeys&&) noexcept = default;

ImportKeys ImportKeys::Parse(std::string text, std::vector<std::string>& problems) {
  ImportKeys keys;
  FileMappings& file = *keys.file_;
  file.text = std::move(text);
  const std::string_view all = file.text;
  const size_t lines = LineCount(all);
  file.mappings.reserve(lines);
  size_t slots = 2;
  while (slots < 2 * lines) slots *= 2;
  file.slots.assign(slots, 0);
  size_t start = 0;
  int number = 0;
  auto where = [&number] { return "line " + std::to_string(number) + ": "; };
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    ++number;
    if (end == std::string_view::npos) {
      problems.push_back(where() + "the last line has no line end");
      end = all.size();
    }
    FileMappings::Read read;
    read.line = number;
    if (end == all.size()) file.asWritten = false;
    if (auto problem = LineProblem(all.substr(start, end - start), file.extras, read)) {
      problems.push_back(where() + *problem);
      file.asWritten = false;
    } else if (uint32_t& slot = file.SlotOf(read.identity); slot != 0) {
      problems.push_back(where() + "the identity of line " +
                         std::to_string(file.mappings[slot - 1].line) + " again");
      file.asWritten = false;
    } else {
      if (read.escaped.data() != read.key.data() + kKeyLength + 1 ||
          (!file.mappings.empty() && !LineBefore(file.mappings.back(), read))) {
        file.asWritten = false;
      }
      file.mappings.push_back(read);
      slot = static_cast<uint32_t>(file.mappings.size());
    }
    start = end + 1;
  }
  return keys;
}

std::optional<std::string> ImportKeys::Find(const std::string& identity) const {
  if (uint32_t number = setIdentities_.Find(identity); number != StringTable::kNone) {
    return setKeys_[number];
  }
  if (const FileMappings::Read* read = file_->Of(identity)) return std::string(read->key);
  return std::nullopt;
}

void ImportKeys::Set(const std::string& identity, const std::string& key) {
  if (FileMappings::Read* read = file_->Of(identity); read != nullptr && !read->replaced) {
    if (read->key == key) return;
    // Replaced once: a later Set of the identity changes the mapping of Set only.
    read->replaced = true;
    file_->replacedPlaces.push_back(static_cast<size_t>(read - file_->mappings.data()));
  }
  bool added = false;
  const uint32_t number = setIdentities_.Add(identity, added);
  if (added) {
    setKeys_.push_back(key);
    changed_ = true;
  } else if (setKeys_[number] != key) {
    setKeys_[number] = key;
    changed_ = true;
  }
}

bool ImportKeys::empty() const {
  // A mapping read that a Set replaced is among those of Set.
  return setIdentities_.empty() && file_->mappings.empty();
}

std::map<std::string, std::string> ImportKeys::keys() const {
  std::map<std::string, std::string> all;
  for (uint32_t number = 0; number < setIdentities_.size(); ++number) {
    all.emplace(setIdentities_.At(number), setKeys_[number]);
  }
  for (const FileMappings::Read& read : file_->mappings) {
    if (!read.replaced) all.emplace(read.identity, read.key);
  }
  return all;
}

std::vector<std::string_view> ImportKeys::MappedKeys() const {
  std::vector<std::string_view> keys;
  keys.reserve(file_->mappings.size() + setKeys_.size());
  for (const FileMappings::Read& read : file_->mappings) {
    if (!read.replaced) keys.push_back(read.key);
  }
  // A file written by Text is in key order already.
  if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
  const auto fromFile = static_cast<std::ptrdiff_t>(keys.size());
  for (const std::string& key : setKeys_) keys.push_back(key);
  std::sort(keys.begin() + fromFile, keys.end());
  std::inplace_merge(keys.begin(), keys.begin() + fromFile, keys.end());
  return keys;
}

std::string ImportKeys::Text() const {
  if (file_->asWritten) return TextInRuns();
  // The lines read stay in the order they came, which is the file's when Text wrote it; the
  // few of Set are sorted on their own and merged in.
  auto before = [](const LineMapping* a, const LineMapping* b) { return LineBefore(*a, *b); };
  std::vector<const LineMapping*> read;
  read.reserve(file_->mappings.size());
  for (const FileMappings::Read& mapping : file_->mappings) {
    if (!mapping.replaced) read.push_back(&mapping);
  }
  if (!std::is_sorted(read.begin(), read.end(), before)) {
    std::sort(read.begin(), read.end(), before);
  }
  std::deque<LineMapping> setLines;
  std::deque<std::string> escapes;
  std::vector<const LineMapping*> set;
  for (uint32_t number = 0; number < setIdentities_.size(); ++number) {
    const std::string_view identity = setIdentities_.At(number);
    set.push_back(&setLines.emplace_back(
        LineMapping{setKeys_[number], identity,
                    std::none_of(identity.begin(), identity.end(), NeedsEscape)
                        ? identity
                        : std::string_view(escapes.emplace_back(Escaped(std::string(identity))))}));
  }
  std::sort(set.begin(), set.end(), before);
  size_t size = 0;
  for (const auto* lines : {&read, &set}) {
    for (const LineMapping* line : *lines) size += line->key.size() + line->escaped.size() + 2;
  }
  std::string text;
  text.reserve(size);
  // A line read that stands in the file's text as it is written is copied from there, with
  // the lines that follow it there, in one go.
  const std::string_view readText = file_->text;
  std::string_view run;
  auto writeRun = [&] {
    text += run;
    run = {};
  };
  auto writeLine = [&](const LineMapping* line) {
    writeRun();
    text += line->key;
    text += ' ';
    text += line->escaped;
    text += '\n';
  };
  auto writeRead = [&](const LineMapping* line) {
    const auto at = static_cast<size_t>(line->key.data() - readText.data());
    const std::string_view asRead = readText.substr(at, kKeyLength + 1 + line->escaped.size() + 1);
    if (line->escaped.data() != line->key.data() + kKeyLength + 1 || !asRead.ends_with('\n')) {
      writeLine(line);
    } else if (!run.empty() && run.data() + run.size() == asRead.data()) {
      run = std::string_view(run.data(), run.size() + asRead.size());
    } else {
      writeRun();
      run = asRead;
    }
  };
  auto next = set.begin();
  for (const LineMapping* line : read) {
    for (; next != set.end() && before(*next, line); ++next) writeLine(*next);
    writeRead(line);
  }
  for (; next != set.end(); ++next) writeLine(*next);
  writeRun();
  return text;
}

// The lines of Set, each put in before the first line read that sorts after it, and the text
// read copied around them in runs, without the lines a Set replaced.
std::string ImportKeys::TextInRuns() const {
  const FileMappings& file = *file_;
  std::deque<std::string> escapes;
  std::vector<LineMapping> set;
  set.reserve(setIdentities_.size());
  for (uint32_t number = 0; number < setIdentities_.size(); ++number) {
    const std::string_view identity = setIdentities_.At(number);
    set.push_back(
        LineMapping{setKeys_[number], identity,
                    std::none_of(identity.begin(), identity.end(), NeedsEscape)
                        ? identity
                        : std::string_view(escapes.emplace_back(Escaped(std::string(identity))))});
  }
  std::sort(set.begin(), set.end(), LineBefore);
  std::vector<size_t> replaced = file.replacedPlaces;
  std::sort(replaced.begin(), replaced.end());
  const std::string_view read = file.text;
  auto startOf = [&](size_t place) {
    return place == file.mappings.size()
               ? read.size()
               : static_cast<size_t>(file.mappings[place].key.data() - read.data());
  };
  std::string text;
  text.reserve(read.size() + set.size() * (kKeyLength + 2) + 64);
  size_t copied = 0;  // of `read`
  auto next = replaced.begin();
  auto copyUpTo = [&](size_t place) {
    // The lines read before `place` not yet copied, less those replaced.
    for (; next != replaced.end() && *next < place; ++next) {
      text.append(read.substr(copied, startOf(*next) - copied));
      copied = startOf(*next + 1);
    }
    text.append(read.substr(copied, startOf(place) - copied));
    copied = startOf(place);
  };
  size_t from = 0;
  for (const LineMapping& line : set) {
    const size_t place = static_cast<size_t>(
        std::lower_bound(file.mappings.begin() + static_cast<std::ptrdiff_t>(from),
                         file.mappings.end(), line, LineBefore) -
        file.mappings.begin());
    copyUpTo(place);
    from = place;
    text.append(line.key).append(" ").append(line.escaped).append("\n");
  }
  copyUpTo(file.mappings.size());
  return text;
}

}  // namespace phonedb
