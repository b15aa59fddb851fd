#include "tool/formats/vcard.h"

#include <optional>
#include <unordered_map>

#include "platform/utf8.h"

namespace phonedb {

namespace {

constexpr size_t kFoldOctets = 75;

// A content line after unfolding, the line of the file where it starts, and where its bytes
// are (its physical lines with their line ends). Its first physical line is parsed to see how
// it goes on; while nothing joins it, that parse is the line's own and is not made again.
struct LogicalLine {
  std::string text;
  int line = 0;
  size_t begin = 0;
  size_t end = 0;
  bool parsed = false;  // `property` and `fault` are those of `text`
  VCardProperty property;
  std::optional<std::string> fault;
};

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

// How the lines after a logical line's first one join it, beyond the folding of every version.
enum class Joining {
  kFolded,      // only lines that start with a blank
  kSoftBreaks,  // 2.1's quoted-printable: also the line after one that ends in "="
  // 2.1's base64: also every line of base64 characters only, up to an empty line
  kBase64UntilEmpty
};

// How a logical line whose first line is `line` goes on, and whether its value is kept (a
// large one, which can be megabytes long, is then neither joined nor decoded).
struct LineStart {
  Joining joining = Joining::kFolded;
  bool dropsValue = false;
};
LineStart StartOf(const LogicalLine& line, bool version21);
void ParseLine(LogicalLine& line);

bool IsBase64Line(std::string_view line) {
  for (char c : line) {
    bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/' || c == '=';
    if (!base64) return false;
  }
  return true;
}

std::vector<LogicalLine> UnfoldLines(std::string_view text, int linesBefore) {
  // Where `text` starts in the caller's bytes: a byte-order mark is left out of every line.
  size_t offset = 0;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    text.remove_prefix(3);
    offset = 3;
  }
  std::vector<LogicalLine> lines;
  Joining joining = Joining::kFolded;
  bool version21 = false;  // the card being read said VERSION:2.1
  // The last line is a property whose value is not kept: its further lines are not joined.
  bool dropping = false;
  size_t position = 0;
  int line = linesBefore;
  while (position < text.size()) {
    const size_t begin = position;
    size_t end = VCardLineEnd(text, position);
    std::string_view physical = text.substr(position, end - position);
    ++line;
    position = end;
    if (position < text.size()) {
      position +=
          (text[position] == '\r' && position + 1 < text.size() && text[position + 1] == '\n') ? 2
                                                                                               : 1;
    }
    const bool continues = !physical.empty() && (physical[0] == ' ' || physical[0] == '\t');
    if (!lines.empty() && joining == Joining::kSoftBreaks && !lines.back().text.empty() &&
        lines.back().text.back() == '=') {
      if (!dropping) {
        lines.back().text.pop_back();
        lines.back().text.append(physical);
        lines.back().parsed = false;
      }
      lines.back().end = offset + position;
    } else if (continues && !lines.empty()) {
      if (!dropping) {
        lines.back().text.append(physical.substr(1));
        lines.back().parsed = false;
      }
      lines.back().end = offset + position;
    } else if (physical.empty()) {
      if (joining == Joining::kBase64UntilEmpty) joining = Joining::kFolded;
    } else if (joining == Joining::kBase64UntilEmpty && IsBase64Line(physical)) {
      if (!dropping) {
        lines.back().text.append(physical);
        lines.back().parsed = false;
      }
      lines.back().end = offset + position;
    } else {
      if (!lines.empty() && lines.back().text.size() <= 11) {
        const std::string upper = UpperCase(lines.back().text);
        if (upper == "BEGIN:VCARD") version21 = false;
        if (upper == "VERSION:2.1") version21 = true;
      }
      LogicalLine& added = lines.emplace_back();
      added.text = physical;
      added.line = line;
      added.begin = offset + begin;
      added.end = offset + position;
      ParseLine(added);
      LineStart start = StartOf(lines.back(), version21);
      joining = start.joining;
      dropping = start.dropsValue;
    }
  }
  return lines;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// RFC 6868's escapes in a parameter value: ^n a line feed, ^' a double quote, ^^ a caret.
std::string DecodeCarets(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '^' && i + 1 < value.size()) {
      char next = value[i + 1];
      if (next == 'n' || next == 'N' || next == '\'' || next == '^') {
        out.push_back(next == '\'' ? '"' : next == '^' ? '^' : '\n');
        ++i;
        continue;
      }
    }
    out.push_back(value[i]);
  }
  return out;
}

// Parses one content line; a fault answers what is wrong with it.
class LineParser {
 public:
  explicit LineParser(std::string_view text) : text_(text) {}

  std::optional<std::string> Parse(VCardProperty& property) {
    std::string name = TakeName();
    if (name.empty()) return "a line that does not start with a property name";
    if (Peek('.')) {
      ++position_;
      property.group = name;
      name = TakeName();
      if (name.empty()) return "no property name after the group " + property.group;
    }
    property.name = UpperCase(name);
    while (Peek(';')) {
      ++position_;
      VCardParameter parameter;
      if (auto fault = ParseParameter(parameter)) return fault;
      AddParameter(property, std::move(parameter));
    }
    if (!Peek(':')) return "no colon after the name and parameters of " + property.name;
    property.value = std::string(text_.substr(position_ + 1));
    return std::nullopt;
  }

 private:
  bool Peek(char c) const { return position_ < text_.size() && text_[position_] == c; }

  std::string TakeName() {
    size_t start = position_;
    while (position_ < text_.size() && IsNameCharacter(text_[position_])) ++position_;
    return std::string(text_.substr(start, position_ - start));
  }

  std::optional<std::string> ParseParameter(VCardParameter& parameter) {
    std::string name = TakeName();
    if (name.empty()) return "a parameter without a name";
    if (!Peek('=')) {
      // 2.1's bare parameter names a type ("TEL;HOME:") or an encoding.
      const std::string upper = UpperCase(name);
      const bool encoding =
          upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "8BIT" || upper == "7BIT";
      parameter.name = encoding ? "ENCODING" : "TYPE";
      parameter.values.push_back(name);
      return std::nullopt;
    }
    parameter.name = UpperCase(name);
    do {
      ++position_;  // the "=" or ","
      std::string value;
      if (auto fault = TakeParameterValue(value)) return fault;
      parameter.values.push_back(DecodeCarets(value));
    } while (Peek(','));
    return std::nullopt;
  }

  std::optional<std::string> TakeParameterValue(std::string& value) {
    if (Peek('"')) {
      size_t close = text_.find('"', position_ + 1);
      if (close == std::string_view::npos) return "a parameter value whose quote is not closed";
      value = std::string(text_.substr(position_ + 1, close - position_ - 1));
      position_ = close + 1;
      return std::nullopt;
    }
    size_t start = position_;
    while (position_ < text_.size() && text_[position_] != ';' && text_[position_] != ':' &&
           text_[position_] != ',' && text_[position_] != '"') {
      ++position_;
    }
    if (Peek('"')) return "a double quote inside a parameter value";
    value = std::string(text_.substr(start, position_ - start));
    return std::nullopt;
  }

  // A parameter named twice ("TYPE=HOME;TYPE=VOICE") gathers its values in one.
  void AddParameter(VCardProperty& property, VCardParameter parameter) {
    std::vector<VCardParameter>& parameters = property.parameters;
    size_t place = parameters.size();
    if (parameters.size() < kParametersLookedThrough) {
      for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == parameter.name) place = i;
      }
    } else {
      if (places_.empty()) {
        for (size_t i = 0; i < parameters.size(); ++i) places_.emplace(parameters[i].name, i);
      }
      place = places_.try_emplace(parameter.name, parameters.size()).first->second;
    }
    if (place == parameters.size()) {
      parameters.push_back(std::move(parameter));
      return;
    }
    std::vector<std::string>& values = parameters[place].values;
    for (std::string& value : parameter.values) values.push_back(std::move(value));
  }

  // A line has a few parameters, looked through one by one; past this many they are found
  // by name in `places_`.
  static constexpr size_t kParametersLookedThrough = 8;

  std::string_view text_;
  size_t position_ = 0;
  // Where each parameter name stands in the property's list once it has many, so a line of
  // many parameters costs no more than its length.
  std::unordered_map<std::string, size_t> places_;
};

bool IsLargeProperty(const std::string& name);

void ParseLine(LogicalLine& line) {
  line.property = VCardProperty{};
  line.fault = LineParser(line.text).Parse(line.property);
  line.parsed = true;
}

LineStart StartOf(const LogicalLine& line, bool version21) {
  const VCardProperty& property = line.property;
  // A line whose header goes on past its end parses only once joined: its value is kept.
  if (line.fault) return {};
  LineStart start;
  start.dropsValue = IsLargeProperty(property.name);
  if (HasVCardParameter(property, "ENCODING", "QUOTED-PRINTABLE")) {
    start.joining = Joining::kSoftBreaks;
  } else if (version21 && HasVCardParameter(property, "ENCODING", "BASE64")) {
    start.joining = Joining::kBase64UntilEmpty;
  }
  return start;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeQuotedPrintable(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '=' && i + 2 < value.size() && HexValue(value[i + 1]) >= 0 &&
        HexValue(value[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(value[i + 1]) * 16 + HexValue(value[i + 2])));
      i += 2;
    } else {
      out.push_back(value[i]);
    }
  }
  return out;
}

std::string Hex(char byte) {
  const char* digits = "0123456789ABCDEF";
  auto value = static_cast<unsigned char>(byte);
  return std::string("0x") + digits[value >> 4] + digits[value & 15];
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  for (char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

bool IsLatin1(const VCardProperty& property) {
  for (const char* name : {"ISO-8859-1", "LATIN1", "WINDOWS-1252", "CP1252"}) {
    if (HasVCardParameter(property, "CHARSET", name)) return true;
  }
  return false;
}

// 2.1's values decoded: quoted-printable undone, ISO-8859-1 made UTF-8 when the CHARSET says
// so, so the value stands as a 3.0 or 4.0 card would hold it. Answers a fault when the result
// is not UTF-8.
std::optional<std::string> DecodeValue(VCardProperty& property) {
  const bool quotedPrintable = HasVCardParameter(property, "ENCODING", "QUOTED-PRINTABLE");
  const bool latin1 = IsLatin1(property);
  if (quotedPrintable || latin1) {
    std::string value = quotedPrintable ? DecodeQuotedPrintable(property.value) : property.value;
    if (latin1) value = Latin1ToUtf8(value);
    // The value keeps the escaped form of 3.0's values: line breaks as "\n".
    property.value.clear();
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\r' || value[i] == '\n') {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
        property.value += "\\n";
      } else {
        property.value.push_back(value[i]);
      }
    }
    std::erase_if(property.parameters, [](const VCardParameter& parameter) {
      return parameter.name == "ENCODING" || parameter.name == "CHARSET";
    });
  }
  if (size_t invalid = FindInvalidUtf8(property.value); invalid != std::string::npos) {
    return std::string(quotedPrintable ? "a quoted-printable value" : "a value") +
           " that is not UTF-8 (" + Hex(property.value[invalid]) + ")";
  }
  for (const VCardParameter& parameter : property.parameters) {
    for (const std::string& value : parameter.values) {
      if (FindInvalidUtf8(value) != std::string::npos) {
        return "a parameter " + parameter.name + " that is not UTF-8";
      }
    }
  }
  return std::nullopt;
}

bool IsFrame(const VCardProperty& property, std::string_view name) {
  return property.name == name && EqualsIgnoringCase(property.value, "VCARD");
}

// Properties whose values can be large and that no entry keeps: their values are not
// decoded nor kept.
bool IsLargeProperty(const std::string& name) {
  return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// Whether a line that cannot be parsed still looks like a property of its own, so that only
// its value is lost: it starts with a name and has a colon.
bool LooksLikeProperty(std::string_view text) {
  return !text.empty() && IsNameCharacter(text[0]) && text.find(':') != std::string_view::npos;
}

// The property name of such a line, in upper case, for messages.
std::string NameOfLine(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && (IsNameCharacter(text[end]) || text[end] == '.')) ++end;
  std::string name = UpperCase(text.substr(0, end));
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

// Reads the logical lines card by card.
class CardReader {
 public:
  explicit CardReader(int cardsBefore) : cardsBefore_(cardsBefore), cardCount_(cardsBefore) {}

  VCardFile Read(std::vector<LogicalLine>& lines) {
    for (LogicalLine& line : lines) Take(line);
    if (open_) Fail(open_->line, "no END:VCARD before the end of the file");
    if (cardCount_ == cardsBefore_ && file_.errors.empty())
      file_.errors.push_back({0, 1, "no card in the file"});
    return std::move(file_);
  }

 private:
  void Take(LogicalLine& line) {
    if (!line.parsed) ParseLine(line);
    VCardProperty& property = line.property;
    std::optional<std::string> fault = std::move(line.fault);
    if (!fault && IsFrame(property, "BEGIN")) {
      if (open_) {
        Fail(open_->line,
             "no END:VCARD before the BEGIN:VCARD on line " + std::to_string(line.line));
      }
      open_ = VCard{};
      open_->number = ++cardCount_;
      open_->line = line.line;
      broken_ = false;
      return;
    }
    if (!open_) {
      file_.errors.push_back({0, line.line, "text outside a card (no BEGIN:VCARD before it)"});
      return;
    }
    if (fault && !LooksLikeProperty(line.text)) {
      if (!broken_) file_.errors.push_back({open_->number, line.line, *fault});
      broken_ = true;
      return;
    }
    if (!fault) {
      if (IsLargeProperty(property.name)) property.value.clear();
      fault = DecodeValue(property);
    }
    if (fault) {
      open_->problems.push_back(
          {open_->number, line.line,
           (property.name.empty() ? NameOfLine(line.text) : property.name) + ": " + *fault});
      return;
    }
    if (IsFrame(property, "END")) {
      if (!broken_) file_.cards.push_back(std::move(*open_));
      open_.reset();
    } else if (property.name == "VERSION") {
      open_->version = property.value;
    } else {
      open_->properties.push_back(std::move(property));
    }
  }

  void Fail(int line, const std::string& message) {
    if (!broken_) file_.errors.push_back({open_->number, line, message});
    open_.reset();
  }

  VCardFile file_;
  std::optional<VCard> open_;
  bool broken_ = false;  // the open card already had a problem of its structure
  int cardsBefore_;
  int cardCount_;
};

std::string ParameterValue(std::string_view value) {
  const bool carets = value.find_first_of("\"\n") != std::string_view::npos;
  std::string out;
  for (char c : value) {
    if (c == '"') {
      out += "^'";
    } else if (c == '\n') {
      out += "^n";
    } else if (c == '\r') {
      // dropped: a line break is its LF
    } else if (c == '^' && carets) {
      out += "^^";
    } else {
      out.push_back(c);
    }
  }
  if (out.find_first_of(":;,") != std::string::npos) return '"' + out + '"';
  return out;
}

std::string ContentLine(const VCardProperty& property) {
  std::string line;
  if (!property.group.empty()) line += property.group + ".";
  line += property.name;
  for (const VCardParameter& parameter : property.parameters) {
    line += ";" + parameter.name + "=";
    for (size_t i = 0; i < parameter.values.size(); ++i) {
      if (i > 0) line += ",";
      line += ParameterValue(parameter.values[i]);
    }
  }
  return line + ":" + property.value;
}

}  // namespace

size_t VCardLineEnd(std::string_view text, size_t from) {
  // A plain loop: a search for either of two characters costs a call per byte.
  size_t end = from;
  while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
  return end;
}

VCardFile ReadVCards(std::string_view text, int linesBefore, int cardsBefore) {
  std::vector<LogicalLine> lines = UnfoldLines(text, linesBefore);
  return CardReader(cardsBefore).Read(lines);
}

std::vector<VCardLine> SplitVCardLines(std::string_view text) {
  std::vector<VCardLine> lines;
  for (LogicalLine& line : UnfoldLines(text, 0)) {
    lines.push_back({std::move(line.text), line.begin, line.end});
  }
  return lines;
}

std::optional<VCardProperty> ReadVCardLine(std::string_view line) {
  VCardProperty property;
  if (LineParser(line).Parse(property)) return std::nullopt;
  if (IsLargeProperty(property.name)) property.value.clear();
  if (DecodeValue(property)) return std::nullopt;
  return property;
}

std::string FoldVCardLine(std::string_view line) {
  std::string out;
  size_t position = 0;
  size_t room = kFoldOctets;
  do {
    size_t end = std::min(line.size(), position + room);
    // Back off to the start of a UTF-8 character, at most 3 bytes; bytes that are not UTF-8
    // have no start to back off to and are cut where the room ends.
    const size_t full = end;
    auto continues = [&line](size_t at) {
      return at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80;
    };
    while (continues(end) && end > position && full - end < 3) --end;
    if (continues(end) || end == position) end = full;
    if (position > 0) out.push_back(' ');
    out.append(line.substr(position, end - position));
    out += "\r\n";
    position = end;
    room = kFoldOctets - 1;
  } while (position < line.size());
  return out;
}

std::string WriteVCard(const VCard& card) {
  std::string out = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
  for (const VCardProperty& property : card.properties) out += FoldVCardLine(ContentLine(property));
  return out + "END:VCARD\r\n";
}

std::string EscapeVCardText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' || c == ',' || c == ';') {
      out.push_back('\\');
      out.push_back(c);
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string UnescapeVCardText(std::string_view value) {
  if (value.find('\\') == std::string_view::npos) return std::string(value);  // most values
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c != '\\' || i + 1 == value.size()) {
      out.push_back(c);
      continue;
    }
    char next = value[i + 1];
    if (next == 'n' || next == 'N') {
      out.push_back('\n');
      ++i;
    } else if (next == '\\' || next == ',' || next == ';' || next == ':') {
      out.push_back(next);
      ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string JoinVCardComponents(const std::vector<std::string>& components) {
  std::string out;
  for (size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out.push_back(';');
    out += EscapeVCardText(components[i]);
  }
  return out;
}

std::vector<std::string> SplitVCardComponents(std::string_view value) {
  std::vector<std::string> components;
  size_t start = 0;
  for (size_t i = 0; i <= value.size(); ++i) {
    if (i + 1 < value.size() && value[i] == '\\') {
      ++i;  // an escaped character never separates
      continue;
    }
    if (i == value.size() || value[i] == ';') {
      components.push_back(UnescapeVCardText(value.substr(start, i - start)));
      start = i + 1;
    }
  }
  return components;
}

bool HasVCardParameter(const VCardProperty& property, std::string_view name,
                       std::string_view value) {
  for (const VCardParameter& parameter : property.parameters) {
    if (!EqualsIgnoringCase(parameter.name, name)) continue;
    for (std::string_view values : parameter.values) {
      size_t start = 0;
      while (start <= values.size()) {
        size_t comma = values.find(',', start);
        if (comma == std::string_view::npos) comma = values.size();
        if (EqualsIgnoringCase(values.substr(start, comma - start), value)) return true;
        start = comma + 1;
      }
    }
  }
  return false;
}

}  // namespace phonedb
