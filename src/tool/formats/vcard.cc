#include "tool/formats/vcard.h"

#include <iterator>
#include <optional>

#include "entry/text_rules.h"
#include "tool/formats/vcard_line.h"
#include "tool/formats/vcard_unfold.h"

namespace phonedb {

namespace {

constexpr size_t kFoldOctets = 75;

// Whether a property is BEGIN:VCARD or END:VCARD (`frame` BEGIN or END), in any case.
inline bool IsFrame(std::string_view name, std::string_view value, std::string_view frame) {
  return SameIgnoringCase(name, frame) && SameIgnoringCase(value, "VCARD");
}

// Whether a line that cannot be parsed still looks like a property of its own, so that only
// its value is lost: it starts with a name and has a colon.
bool LooksLikeProperty(std::string_view text) {
  return !text.empty() && IsVCardNameCharacter(text[0]) && text.find(':') != std::string_view::npos;
}

// The property name of such a line, in upper case, for messages.
std::string NameOfLine(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && (IsVCardNameCharacter(text[end]) || text[end] == '.')) ++end;
  std::string name = UpperCased(text.substr(0, end));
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

  void Take(const VCardLogicalLine& line) {
    VCardProperty& property = NextProperty();
    bool built = buildCards_;
    VCardLineHeader header =
        built ? ReadVCardProperty(line.text, property) : ReadVCardLineHeader(line.text);
    const bool fault = header.fault != VCardLineFault::kNone;
    if (!built && !fault &&
        (SameIgnoringCase(header.name, "BEGIN") || SameIgnoringCase(header.name, "END"))) {
      header = ReadVCardProperty(line.text, property);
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
      if (!broken_) Error({open_->number, line.line, VCardFaultText(header)});
      broken_ = true;
      return;
    }
    // The rest is the card's, not its structure's, but for its END:VCARD.
    if (built) TakeProperty(line, header, property);
  }

  // Ends the reading at the end of the text.
  void Finish() {
    if (open_) Fail(open_->line, "no END:VCARD before the end of the file");
    if (cardCount_ == 0 && errors_ == 0) Error({0, 1, "no card in the file"});
  }

 private:
  // A line read whole (in a structure check only those that may end the card): a property of
  // the open card, its VERSION, a problem of one, or its END.
  void TakeProperty(const VCardLogicalLine& line, const VCardLineHeader& header,
                    VCardProperty& property) {
    std::optional<std::string> problem;
    if (header.fault != VCardLineFault::kNone) {
      problem = VCardFaultText(header);
    } else {
      if (IsLargeVCardProperty(property.name)) property.value.clear();
      problem = DecodeVCardValue(property, header);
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
      if (!broken_) HandOn();
      Close();
    } else if (!buildCards_) {
      return;
    } else if (property.name == "VERSION") {
      open_->version = property.value;
    } else {
      ++count_;  // the property read stays in the card
    }
  }

  // Room for the line being read: the property after the open card's, cleared but keeping
  // what its strings and lists had room for, so that a file of many cards reuses the storage
  // of the cards before.
  VCardProperty& NextProperty() {
    if (count_ == properties_.size()) {
      if (spare_.empty()) return properties_.emplace_back();
      properties_.push_back(std::move(spare_.back()));
      spare_.pop_back();
    }
    VCardProperty& property = properties_[count_];
    property.group.clear();
    property.name.clear();
    property.parameters.clear();
    property.value.clear();
    return property;
  }

  // Hands on the open card with its properties, whose storage comes back for the next card
  // unless the taker moved it away.
  void HandOn() {
    spare_.insert(spare_.end(),
                  std::make_move_iterator(properties_.begin() + static_cast<ptrdiff_t>(count_)),
                  std::make_move_iterator(properties_.end()));
    properties_.resize(count_);
    open_->properties.swap(properties_);
    card_(*open_);
    if (open_) properties_.swap(open_->properties);
  }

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
    count_ = 0;
  }

  bool buildCards_;
  const std::function<void(VCard&)>& card_;
  const std::function<void(VCardError&)>& error_;
  std::optional<VCard> open_;
  // The open card's properties so far: the first count_, and after them the one being read.
  std::vector<VCardProperty> properties_;
  size_t count_ = 0;
  std::vector<VCardProperty> spare_;  // properties of earlier cards, for their storage
  bool broken_ = false;               // the open card already had a problem of its structure
  int cardCount_ = 0;
  long errors_ = 0;
};

void ReadLines(std::string_view text, CardReader& reader) {
  VCardUnfolder lines(text);
  VCardLogicalLine line;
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
  VCardUnfolder splitter(text);
  VCardLogicalLine line;
  while (splitter.Next(line)) lines.push_back({std::string(line.text), line.begin, line.end});
  return lines;
}

std::optional<VCardProperty> ReadVCardLine(std::string_view line) {
  VCardProperty property;
  const VCardLineHeader header = ReadVCardProperty(line, property);
  if (header.fault != VCardLineFault::kNone) return std::nullopt;
  if (IsLargeVCardProperty(property.name)) property.value.clear();
  if (DecodeVCardValue(property, header)) return std::nullopt;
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
    if (!SameIgnoringCase(parameter.name, name)) continue;
    for (std::string_view values : parameter.values) {
      if (HoldsVCardValue(values, value)) return true;
    }
  }
  return false;
}

}  // namespace phonedb
