#include "tool/formats/import_keys.h"

#include <algorithm>
#include <set>
#include <utility>

#include "entry/entry_image.h"
#include "entry/text_rules.h"

namespace phonedb {

namespace {

constexpr size_t kKeyLength = kEntryKeyLength;

std::string Escaped(const std::string& text) {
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

std::optional<std::string> LineProblem(std::string_view line, std::string& key,
                                       std::string& identity) {
  if (line.size() < kKeyLength + 1) return "shorter than a key and a blank";
  if (line[kKeyLength] != ' ') return "no blank after the key";
  key = std::string(line.substr(0, kKeyLength));
  if (key.find_first_of(std::string_view("\0\r", 2)) != std::string::npos) {
    return "a key that holds a control character";
  }
  std::string_view rest = line.substr(kKeyLength + 1);
  if (rest.rfind("uid ", 0) != 0 && rest.rfind("name ", 0) != 0) {
    return "neither \"uid \" nor \"name \" after the key";
  }
  std::optional<std::string> text = Unescaped(rest);
  if (!text) return "a backslash that starts no escape";
  identity = *text;
  return std::nullopt;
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

ImportKeys ImportKeys::Parse(const std::string& text, std::vector<std::string>& problems) {
  ImportKeys keys;
  std::map<std::string, int> lineOf;
  size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (end == std::string::npos) {
      problems.push_back(where + "the last line has no line end");
      end = text.size();
    }
    std::string key;
    std::string identity;
    if (auto problem =
            LineProblem(std::string_view(text).substr(start, end - start), key, identity)) {
      problems.push_back(where + *problem);
    } else if (auto [seen, added] = lineOf.try_emplace(identity, number); !added) {
      problems.push_back(where + "the identity of line " + std::to_string(seen->second) + " again");
    } else {
      keys.keys_[identity] = key;
    }
    start = end + 1;
  }
  return keys;
}

std::optional<std::string> ImportKeys::Find(const std::string& identity) const {
  auto found = keys_.find(identity);
  if (found == keys_.end()) return std::nullopt;
  return found->second;
}

void ImportKeys::Set(const std::string& identity, const std::string& key) {
  keys_[identity] = key;
}

std::string ImportKeys::Text() const {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const auto& [identity, key] : keys_) lines.emplace_back(key, Escaped(identity));
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& [key, identity] : lines) {
    text += key;
    text += ' ';
    text += identity;
    text += '\n';
  }
  return text;
}

}  // namespace phonedb
