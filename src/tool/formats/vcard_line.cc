#include "tool/formats/vcard_line.h"

#include <optional>
#include <unordered_map>
#include <vector>

#include "entry/text_rules.h"
#include "platform/utf8.h"

namespace phonedb {

namespace {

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

// Parses one content line. Given a list, it gathers the line's parameters there; without
// one it only finds the line's header, and allocates nothing.
class LineParser {
 public:
  LineParser(std::string_view text, std::vector<VCardParameter>* parameters)
      : text_(text), parameters_(parameters) {}

  VCardLineHeader Parse() {
    std::string_view name = TakeName();
    if (name.empty()) return Failed(VCardLineFault::kNoName);
    if (Peek('.')) {
      ++position_;
      header_.group = name;
      name = TakeName();
      if (name.empty()) return Failed(VCardLineFault::kNoNameAfterGroup);
    }
    header_.name = name;
    while (Peek(';')) {
      ++position_;
      if (VCardLineFault fault = ParseParameter(); fault != VCardLineFault::kNone)
        return Failed(fault);
    }
    if (!Peek(':')) return Failed(VCardLineFault::kNoColon);
    header_.value = text_.substr(position_ + 1);
    return header_;
  }

 private:
  VCardLineHeader Failed(VCardLineFault fault) {
    header_.fault = fault;
    return header_;
  }

  bool Peek(char c) const { return position_ < text_.size() && text_[position_] == c; }

  std::string_view TakeName() {
    size_t start = position_;
    while (position_ < text_.size() && IsVCardNameCharacter(text_[position_])) ++position_;
    return text_.substr(start, position_ - start);
  }

  VCardLineFault ParseParameter() {
    std::string_view name = TakeName();
    if (name.empty()) return VCardLineFault::kParameterWithoutName;
    if (!Peek('=')) {
      // 2.1's bare parameter names a type ("TEL;HOME:") or an encoding.
      const bool encoding = SameIgnoringCase(name, "QUOTED-PRINTABLE") ||
                            SameIgnoringCase(name, "BASE64") || SameIgnoringCase(name, "8BIT") ||
                            SameIgnoringCase(name, "7BIT");
      const std::string_view parameter = encoding ? "ENCODING" : "TYPE";
      Note(parameter, name);
      if (parameters_ != nullptr) ValuesOf(std::string(parameter)).emplace_back(name);
      return VCardLineFault::kNone;
    }
    std::vector<std::string>* values =
        parameters_ != nullptr ? &ValuesOf(UpperCased(name)) : nullptr;
    do {
      ++position_;  // the "=" or ","
      std::string_view value;
      if (VCardLineFault fault = TakeParameterValue(value); fault != VCardLineFault::kNone)
        return fault;
      // The escapes of RFC 6868 stand for none of the characters of the values noted, so the
      // value as written says the same.
      Note(name, value);
      if (values != nullptr) values->push_back(DecodeCarets(value));
    } while (Peek(','));
    return VCardLineFault::kNone;
  }

  VCardLineFault TakeParameterValue(std::string_view& value) {
    if (Peek('"')) {
      size_t close = text_.find('"', position_ + 1);
      if (close == std::string_view::npos) return VCardLineFault::kQuoteNotClosed;
      value = text_.substr(position_ + 1, close - position_ - 1);
      position_ = close + 1;
      return VCardLineFault::kNone;
    }
    size_t start = position_;
    while (position_ < text_.size() && text_[position_] != ';' && text_[position_] != ':' &&
           text_[position_] != ',' && text_[position_] != '"') {
      ++position_;
    }
    if (Peek('"')) return VCardLineFault::kQuoteInsideValue;
    value = text_.substr(start, position_ - start);
    return VCardLineFault::kNone;
  }

  // What a parameter's value says of the line's value.
  void Note(std::string_view parameter, std::string_view value) {
    if (SameIgnoringCase(parameter, "ENCODING")) {
      if (HoldsVCardValue(value, "QUOTED-PRINTABLE")) header_.quotedPrintable = true;
      if (HoldsVCardValue(value, "BASE64")) header_.base64 = true;
    } else if (SameIgnoringCase(parameter, "CHARSET")) {
      for (std::string_view charset : {"ISO-8859-1", "LATIN1", "WINDOWS-1252", "CP1252"}) {
        if (HoldsVCardValue(value, charset)) header_.latin1 = true;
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
      if (!places_) {
        places_.emplace();
        for (size_t i = 0; i < parameters.size(); ++i) places_->emplace(parameters[i].name, i);
      }
      place = places_->try_emplace(name, parameters.size()).first->second;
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
  VCardLineHeader header_;
  // Where each parameter name stands in the property's list once it has many, so a line of
  // many parameters costs no more than its length; made only then, as a map costs even empty.
  std::optional<std::unordered_map<std::string, size_t>> places_;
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

}  // namespace

bool SameLetters(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    // Only a letter and the same letter in the other case differ in the bit 0x20 alone.
    const char lower = static_cast<char>(a[i] | 0x20);
    if ((a[i] ^ b[i]) != 0x20 || lower < 'a' || lower > 'z') return false;
  }
  return true;
}

// Whether `values`, or one of the values between its commas, is `value` but for case.
bool HoldsVCardValue(std::string_view values, std::string_view value) {
  size_t start = 0;
  while (start <= values.size()) {
    size_t comma = values.find(',', start);
    if (comma == std::string_view::npos) comma = values.size();
    if (SameIgnoringCase(values.substr(start, comma - start), value)) return true;
    start = comma + 1;
  }
  return false;
}

std::string VCardFaultText(const VCardLineHeader& header) {
  switch (header.fault) {
    case VCardLineFault::kNone:
      break;
    case VCardLineFault::kNoName:
      return "a line that does not start with a property name";
    case VCardLineFault::kNoNameAfterGroup:
      return "no property name after the group " + std::string(header.group);
    case VCardLineFault::kParameterWithoutName:
      return "a parameter without a name";
    case VCardLineFault::kQuoteNotClosed:
      return "a parameter value whose quote is not closed";
    case VCardLineFault::kQuoteInsideValue:
      return "a double quote inside a parameter value";
    case VCardLineFault::kNoColon:
      return "no colon after the name and parameters of " + UpperCased(header.name);
  }
  return {};
}

VCardLineHeader ReadVCardLineHeader(std::string_view text) {
  return LineParser(text, nullptr).Parse();
}

VCardLineHeader ReadVCardProperty(std::string_view text, VCardProperty& property) {
  VCardLineHeader header = LineParser(text, &property.parameters).Parse();
  if (!header.group.empty()) property.group = header.group;  // most lines have none
  property.name = UpperCased(header.name);
  property.value = header.value;
  return header;
}

bool IsLargeVCardProperty(std::string_view name) {
  return SameIgnoringCase(name, "PHOTO") || SameIgnoringCase(name, "LOGO") ||
         SameIgnoringCase(name, "SOUND") || SameIgnoringCase(name, "KEY");
}

std::optional<std::string> DecodeVCardValue(VCardProperty& property,
                                            const VCardLineHeader& header) {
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

}  // namespace phonedb
