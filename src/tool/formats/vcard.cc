#include "tool/formats/vcard.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "platform/utf8.h"

namespace phonedb {

namespace {

constexpr size_t kFoldOctets = 75;

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

// Whether texts of one size are the same but for case.
bool SameLetters(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Most texts compared differ in size: that is found without a call.
inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameLetters(a, b);
}

// Whether `values`, or one of the values between its commas, is `value` but for case.
bool HoldsValue(std::string_view values, std::string_view value) {
  size_t start = 0;
  while (start <= values.size()) {
    size_t comma = values.find(',', start);
    if (comma == std::string_view::npos) comma = values.size();
    if (EqualsIgnoringCase(values.substr(start, comma - start), value)) return true;
    start = comma + 1;
  }
  return false;
}

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// RFC 6868's escapes in a parameter value: ^n a line feed, ^' a double quote, ^^ a caret.
std::string DecodeCarets(std::string_view value) {
  if (value.find('^') == std::string_view::npos) return std::string(value);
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

// What is wrong with a line that is not a content line.
enum class LineFault {
  kNone,
  kNoName,
  kNoNameAfterGroup,
  kParameterWithoutName,
  kQuoteNotClosed,
  kQuoteInsideValue,
  kNoColon,
};

// What the parse of one content line found, as views into the line.
struct LineHeader {
  LineFault fault = LineFault::kNone;
  std::string_view group;
  // The property name as written; empty when the line fails before it is read.
  std::string_view name;
  std::string_view value;  // everything after the colon
  // What its parameters say of the value: ENCODING=QUOTED-PRINTABLE, ENCODING=BASE64, and a
  // CHARSET of ISO-8859-1 or Windows-1252.
  bool quotedPrintable = false;
  bool base64 = false;
  bool latin1 = false;
};

std::string FaultText(const LineHeader& header) {
  switch (header.fault) {
    case LineFault::kNone:
      break;
    case LineFault::kNoName:
      return "a line that does not start with a property name";
    case LineFault::kNoNameAfterGroup:
      return "no property name after the group " + std::string(header.group);
    case LineFault::kParameterWithoutName:
      return "a parameter without a name";
    case LineFault::kQuoteNotClosed:
      return "a parameter value whose quote is not closed";
    case LineFault::kQuoteInsideValue:
      return "a double quote inside a parameter value";
    case LineFault::kNoColon:
      return "no colon after the name and parameters of " + UpperCase(header.name);
  }
  return {};
}

// Parses one content line. Given a list, it gathers the line's parameters there; without
// one it only finds the line's header, and allocates nothing.
class LineParser {
 public:
  LineParser(std::string_view text, std::vector<VCardParameter>* parameters)
      : text_(text), parameters_(parameters) {}

  LineHeader Parse() {
    std::string_view name = TakeName();
    if (name.empty()) return Failed(LineFault::kNoName);
    if (Peek('.')) {
      ++position_;
      header_.group = name;
      name = TakeName();
      if (name.empty()) return Failed(LineFault::kNoNameAfterGroup);
    }
    header_.name = name;
    while (Peek(';')) {
      ++position_;
      if (LineFault fault = ParseParameter(); fault != LineFault::kNone) return Failed(fault);
    }
    if (!Peek(':')) return Failed(LineFault::kNoColon);
    header_.value = text_.substr(position_ + 1);
    return header_;
  }

 private:
  LineHeader Failed(LineFault fault) {
    header_.fault = fault;
    return header_;
  }

  bool Peek(char c) const { return position_ < text_.size() && text_[position_] == c; }

  std::string_view TakeName() {
    size_t start = position_;
    while (position_ < text_.size() && IsNameCharacter(text_[position_])) ++position_;
    return text_.substr(start, position_ - start);
  }

  LineFault ParseParameter() {
    std::string_view name = TakeName();
    if (name.empty()) return LineFault::kParameterWithoutName;
    if (!Peek('=')) {
      // 2.1's bare parameter names a type ("TEL;HOME:") or an encoding.
      const bool encoding = EqualsIgnoringCase(name, "QUOTED-PRINTABLE") ||
                            EqualsIgnoringCase(name, "BASE64") ||
                            EqualsIgnoringCase(name, "8BIT") || EqualsIgnoringCase(name, "7BIT");
      const std::string_view parameter = encoding ? "ENCODING" : "TYPE";
      Note(parameter, name);
      if (parameters_ != nullptr) ValuesOf(std::string(parameter)).emplace_back(name);
      return LineFault::kNone;
    }
    std::vector<std::string>* values =
        parameters_ != nullptr ? &ValuesOf(UpperCase(name)) : nullptr;
    do {
      ++position_;  // the "=" or ","
      std::string_view value;
      if (LineFault fault = TakeParameterValue(value); fault != LineFault::kNone) return fault;
      // The escapes of RFC 6868 stand for none of the characters of the values noted, so the
      // value as written says the same.
      Note(name, value);
      if (values != nullptr) values->push_back(DecodeCarets(value));
    } while (Peek(','));
    return LineFault::kNone;
  }

  LineFault TakeParameterValue(std::string_view& value) {
    if (Peek('"')) {
      size_t close = text_.find('"', position_ + 1);
      if (close == std::string_view::npos) return LineFault::kQuoteNotClosed;
      value = text_.substr(position_ + 1, close - position_ - 1);
      position_ = close + 1;
      return LineFault::kNone;
    }
    size_t start = position_;
    while (position_ < text_.size() && text_[position_] != ';' && text_[position_] != ':' &&
           text_[position_] != ',' && text_[position_] != '"') {
      ++position_;
    }
    if (Peek('"')) return LineFault::kQuoteInsideValue;
    value = text_.substr(start, position_ - start);
    return LineFault::kNone;
  }

  // What a parameter's value says of the line's value.
  void Note(std::string_view parameter, std::string_view value) {
    if (EqualsIgnoringCase(parameter, "ENCODING")) {
      if (HoldsValue(value, "QUOTED-PRINTABLE")) header_.quotedPrintable = true;
      if (HoldsValue(value, "BASE64")) header_.base64 = true;
    } else if (EqualsIgnoringCase(parameter, "CHARSET")) {
      for (std::string_view charset : {"ISO-8859-1", "LATIN1", "WINDOWS-1252", "CP1252"}) {
        if (HoldsValue(value, charset)) header_.latin1 = true;
      }
    }
  }

  // The values of the parameter `name`, which the line may have named before: a parameter
  // named twice ("TYPE=HOME;TYPE=VOICE") gathers its values in one.
  std::vector<std::string>& ValuesOf(std::string name) {
    std::vector<VCardParameter>& parameters = *parameters_;
    size_t place = parameters.size();
    if (parameters.size() < kParametersLookedThrough) {
      for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == name) place = i;
      }
    } else {
      if (places_.empty()) {
        for (size_t i = 0; i < parameters.size(); ++i) places_.emplace(parameters[i].name, i);
      }
      place = places_.try_emplace(name, parameters.size()).first->second;
    }
    if (place == parameters.size()) parameters.push_back({std::move(name), {}});
    return parameters[place].values;
  }

  // A line has a few parameters, looked through one by one; past this many they are found
  // by name in `places_`.
  static constexpr size_t kParametersLookedThrough = 8;

  std::string_view text_;
  std::vector<VCardParameter>* parameters_;
  size_t position_ = 0;
  LineHeader header_;
  // Where each parameter name stands in the property's list once it has many, so a line of
  // many parameters costs no more than its length.
  std::unordered_map<std::string, size_t> places_;
};

LineHeader ParseHeader(std::string_view text) {
  return LineParser(text, nullptr).Parse();
}

// Reads one content line into `property`, which is empty: the parts the line has before its
// fault, if it has one.
LineHeader ParseProperty(std::string_view text, VCardProperty& property) {
  LineHeader header = LineParser(text, &property.parameters).Parse();
  property.group = header.group;
  property.name = UpperCase(header.name);
  property.value = header.value;
  return header;
}

// Properties whose values can be large and that no entry keeps: their values are not
// decoded nor kept.
bool IsLargeProperty(std::string_view name) {
  return EqualsIgnoringCase(name, "PHOTO") || EqualsIgnoringCase(name, "LOGO") ||
         EqualsIgnoringCase(name, "SOUND") || EqualsIgnoringCase(name, "KEY");
}

// How the lines after a logical line's first one join it, beyond the folding of every version.
enum class Joining {
  kFolded,      // only lines that start with a blank
  kSoftBreaks,  // 2.1's quoted-printable: also the line after one that ends in "="
  // 2.1's base64: also every line of base64 characters only, up to an empty line
  kBase64UntilEmpty
};

// How a logical line goes on, from the header of its first line, and whether its value is
// kept (a large one, which can be megabytes long, is then neither joined nor decoded).
struct LineStart {
  Joining joining = Joining::kFolded;
  bool dropsValue = false;
};

LineStart StartOf(const LineHeader& header, bool version21) {
  // A line whose header goes on past its end parses only once joined: its value is kept.
  if (header.fault != LineFault::kNone) return {};
  LineStart start;
  start.dropsValue = IsLargeProperty(header.name);
  if (header.quotedPrintable) {
    start.joining = Joining::kSoftBreaks;
  } else if (version21 && header.base64) {
    start.joining = Joining::kBase64UntilEmpty;
  }
  return start;
}

bool EndsInSoftBreak(std::string_view text) {
  return !text.empty() && text.back() == '=';
}

bool IsBase64Line(std::string_view line) {
  for (char c : line) {
    bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/' || c == '=';
    if (!base64) return false;
  }
  return true;
}

// One physical line: its text without its line end, and where the next one starts.
struct PhysicalLine {
  std::string_view text;
  size_t next = 0;
};

// Where a byte next comes in a text, found by memchr and remembered until passed, so that a
// text is searched once for each of the bytes that end lines whatever its line ends are.
class ByteFinder {
 public:
  explicit ByteFinder(char byte) : byte_(byte) {}

  // The position of the first `byte` at or after `from`, or the size of `text` when none.
  size_t From(std::string_view text, size_t from) {
    if (!searched_ || at_ < from) {
      const void* found = std::memchr(text.data() + from, byte_, text.size() - from);
      at_ = found == nullptr ? text.size()
                             : static_cast<size_t>(static_cast<const char*>(found) - text.data());
      searched_ = true;
    }
    return at_;
  }

 private:
  char byte_;
  size_t at_ = 0;
  bool searched_ = false;
};

// The physical lines of a text, one after another; line ends are CR LF, LF or a lone CR.
class PhysicalLines {
 public:
  explicit PhysicalLines(std::string_view text) : text_(text) {}

  bool AtEnd() const { return position_ >= text_.size(); }
  size_t Position() const { return position_; }

  // The line at the position, which stays there.
  const PhysicalLine& Peek() {
    if (!peeked_) {
      const size_t end =
          std::min(lineFeeds_.From(text_, position_), returns_.From(text_, position_));
      size_t next = end;
      if (next < text_.size()) {
        next += (text_[next] == '\r' && next + 1 < text_.size() && text_[next + 1] == '\n') ? 2 : 1;
      }
      peeked_ = PhysicalLine{text_.substr(position_, end - position_), next};
    }
    return *peeked_;
  }

  // Goes past the line at the position.
  void Skip() {
    position_ = Peek().next;
    peeked_.reset();
  }

 private:
  std::string_view text_;
  size_t position_ = 0;
  std::optional<PhysicalLine> peeked_;
  ByteFinder lineFeeds_{'\n'};
  ByteFinder returns_{'\r'};
};

// A content line after unfolding, the line of the file where it starts, and where its bytes
// are (its physical lines with their line ends). `text` lasts until the next line is read.
struct LogicalLine {
  std::string_view text;
  int line = 0;
  size_t begin = 0;
  size_t end = 0;
};

// Hands out the content lines of a text one at a time, each as soon as the line after it
// shows that nothing more joins it. A line that nothing joins is a view of the text; the
// lines joined are gathered in one buffer, used again for every line.
class LineSplitter {
 public:
  explicit LineSplitter(std::string_view text) : lines_(WithoutByteOrderMark(text)) {
    if (text.substr(0, 3) == kByteOrderMark) offset_ = 3;
  }

  // The next content line; false after the last.
  bool Next(LogicalLine& out) {
    PhysicalLine first;
    do {
      if (lines_.AtEnd()) return false;
      first = lines_.Peek();
      out.begin = offset_ + lines_.Position();
      out.line = ++line_;
      lines_.Skip();
    } while (first.text.empty());
    lineText_ = first.text;
    joined_ = false;
    size_t end = first.next;
    // How the line goes on is read from its first line only when a line after it could join
    // it: most lines are followed by a line that starts a property of its own.
    std::optional<LineStart> start;
    // The last physical line taken into the line: a soft line break of a value that is passed
    // over, and so not joined, is at its end.
    std::string_view lastPiece = first.text;
    auto startOf = [&]() -> LineStart& {
      if (!start) start = StartOf(ParseHeader(first.text), version21_);
      return *start;
    };
    while (!lines_.AtEnd()) {
      const PhysicalLine& next = lines_.Peek();
      const std::string_view piece = next.text;
      // (Either ending in "=" comes first: it is found without reading the line's header.)
      if ((EndsInSoftBreak(lineText_) || EndsInSoftBreak(lastPiece)) &&
          startOf().joining == Joining::kSoftBreaks &&
          EndsInSoftBreak(startOf().dropsValue ? lastPiece : lineText_)) {
        if (!startOf().dropsValue) Join(piece, true);
        lastPiece = piece;
      } else if (!piece.empty() && (piece[0] == ' ' || piece[0] == '\t')) {
        if (!startOf().dropsValue) Join(piece.substr(1), false);
        lastPiece = piece.substr(1);
      } else if (piece.empty()) {
        if (startOf().joining == Joining::kBase64UntilEmpty) startOf().joining = Joining::kFolded;
        ++line_;
        lines_.Skip();
        continue;
      } else if (IsBase64Line(piece) && startOf().joining == Joining::kBase64UntilEmpty) {
        if (!startOf().dropsValue) Join(piece, false);
        lastPiece = piece;
      } else {
        break;
      }
      end = next.next;
      ++line_;
      lines_.Skip();
    }
    // Whether the card the next lines belong to says VERSION:2.1, for how its base64 goes on.
    if (lineText_.size() <= 11) {
      if (EqualsIgnoringCase(lineText_, "BEGIN:VCARD")) version21_ = false;
      if (EqualsIgnoringCase(lineText_, "VERSION:2.1")) version21_ = true;
    }
    out.text = lineText_;
    out.end = offset_ + end;
    return true;
  }

 private:
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

  static std::string_view WithoutByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == kByteOrderMark ? text.substr(3) : text;
  }

  // Joins `piece` to the line, first taking off the line's last character when `softBreak`.
  void Join(std::string_view piece, bool softBreak) {
    if (!joined_) {
      buffer_.assign(lineText_);
      joined_ = true;
    }
    if (softBreak) buffer_.pop_back();
    buffer_.append(piece);
    lineText_ = buffer_;
  }

  PhysicalLines lines_;
  size_t offset_ = 0;  // where the lines start in the caller's bytes: after a byte-order mark
  int line_ = 0;
  bool version21_ = false;  // the card being read said VERSION:2.1
  std::string_view lineText_;
  bool joined_ = false;  // `lineText_` is `buffer_`
  std::string buffer_;
};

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

// 2.1's values decoded, as the line's header says: quoted-printable undone, ISO-8859-1 made
// UTF-8 when the CHARSET says so, so the value stands as a 3.0 or 4.0 card would hold it.
// Answers a fault when the result is not UTF-8.
std::optional<std::string> DecodeValue(VCardProperty& property, const LineHeader& header) {
  if (header.quotedPrintable || header.latin1) {
    std::string value =
        header.quotedPrintable ? DecodeQuotedPrintable(property.value) : property.value;
    if (header.latin1) value = Latin1ToUtf8(value);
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
    return std::string(header.quotedPrintable ? "a quoted-printable value" : "a value") +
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

inline bool IsFrame(std::string_view name, std::string_view value, std::string_view frame) {
  return EqualsIgnoringCase(name, frame) && EqualsIgnoringCase(value, "VCARD");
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

// Reads the logical lines card by card, handing on each card when its END:VCARD is read and
// each error of the structure as it is found. Without `buildCards` only the structure is
// read: the cards handed on have their number and line but no properties, and only the
// lines that may frame a card are read whole.
class CardReader {
 public:
  CardReader(bool buildCards, const std::function<void(VCard&)>& card,
             const std::function<void(VCardError&)>& error)
      : buildCards_(buildCards), card_(card), error_(error) {}

  void Take(const LogicalLine& line) {
    VCardProperty property;
    bool built = buildCards_;
    LineHeader header = built ? ParseProperty(line.text, property) : ParseHeader(line.text);
    const bool fault = header.fault != LineFault::kNone;
    if (!built && !fault &&
        (EqualsIgnoringCase(header.name, "BEGIN") || EqualsIgnoringCase(header.name, "END"))) {
      header = ParseProperty(line.text, property);
      built = true;
    }
    if (!fault && IsFrame(header.name, header.value, "BEGIN")) {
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
      Error({0, line.line, "text outside a card (no BEGIN:VCARD before it)"});
      return;
    }
    if (fault && !LooksLikeProperty(line.text)) {
      if (!broken_) Error({open_->number, line.line, FaultText(header)});
      broken_ = true;
      return;
    }
    // The rest is the card's, not its structure's, but for its END:VCARD.
    if (!built) return;
    std::optional<std::string> problem;
    if (fault) {
      problem = FaultText(header);
    } else {
      if (IsLargeProperty(property.name)) property.value.clear();
      problem = DecodeValue(property, header);
    }
    if (problem) {
      if (buildCards_) {
        open_->problems.push_back(
            {open_->number, line.line,
             (property.name.empty() ? NameOfLine(line.text) : property.name) + ": " + *problem});
      }
      return;
    }
    if (IsFrame(property.name, property.value, "END")) {
      if (!broken_) {
        open_->properties.assign(std::make_move_iterator(properties_.begin()),
                                 std::make_move_iterator(properties_.end()));
        card_(*open_);
      }
      Close();
    } else if (!buildCards_) {
      return;
    } else if (property.name == "VERSION") {
      open_->version = property.value;
    } else {
      properties_.push_back(std::move(property));
    }
  }

  // Ends the reading at the end of the text.
  void Finish() {
    if (open_) Fail(open_->line, "no END:VCARD before the end of the file");
    if (cardCount_ == 0 && errors_ == 0) Error({0, 1, "no card in the file"});
  }

 private:
  void Error(VCardError error) {
    ++errors_;
    error_(error);
  }

  void Fail(int line, const std::string& message) {
    if (!broken_) Error({open_->number, line, message});
    Close();
  }

  void Close() {
    open_.reset();
    properties_.clear();
  }

  bool buildCards_;
  const std::function<void(VCard&)>& card_;
  const std::function<void(VCardError&)>& error_;
  std::optional<VCard> open_;
  // The open card's properties so far, gathered here so that each card's list is made once,
  // of its own size.
  std::vector<VCardProperty> properties_;
  bool broken_ = false;  // the open card already had a problem of its structure
  int cardCount_ = 0;
  long errors_ = 0;
};

void ReadLines(std::string_view text, CardReader& reader) {
  LineSplitter lines(text);
  LogicalLine line;
  while (lines.Next(line)) reader.Take(line);
  reader.Finish();
}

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

void ReadVCardsOneByOne(std::string_view text, const std::function<void(VCard&)>& card,
                        const std::function<void(VCardError&)>& error) {
  CardReader reader(true, card, error);
  ReadLines(text, reader);
}

VCardFile ReadVCards(std::string_view text) {
  VCardFile file;
  ReadVCardsOneByOne(
      text, [&file](VCard& card) { file.cards.push_back(std::move(card)); },
      [&file](VCardError& error) { file.errors.push_back(std::move(error)); });
  return file;
}

VCardFileCheck CheckVCards(std::string_view text) {
  VCardFileCheck check;
  const std::function<void(VCard&)> card = [&check](VCard&) { ++check.cards; };
  const std::function<void(VCardError&)> error = [&check](VCardError& found) {
    check.errors.push_back(std::move(found));
  };
  CardReader reader(false, card, error);
  ReadLines(text, reader);
  return check;
}

std::vector<VCardLine> SplitVCardLines(std::string_view text) {
  std::vector<VCardLine> lines;
  LineSplitter splitter(text);
  LogicalLine line;
  while (splitter.Next(line)) lines.push_back({std::string(line.text), line.begin, line.end});
  return lines;
}

std::optional<VCardProperty> ReadVCardLine(std::string_view line) {
  VCardProperty property;
  const LineHeader header = ParseProperty(line, property);
  if (header.fault != LineFault::kNone) return std::nullopt;
  if (IsLargeProperty(property.name)) property.value.clear();
  if (DecodeValue(property, header)) return std::nullopt;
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
      if (HoldsValue(values, value)) return true;
    }
  }
  return false;
}

}  // namespace phonedb
