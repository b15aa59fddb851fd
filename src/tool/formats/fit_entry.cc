#include "tool/formats/fit_entry.h"

#include <algorithm>
#include <array>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "platform/cp437.h"
#include "platform/form_text.h"
#include "platform/utf8.h"
#include "tool/formats/number_text.h"

namespace phonedb {

namespace {

// What the text areas hold without their terminators.
constexpr size_t kNamesRoom = kNamesAreaLength - 4;
constexpr size_t kPlacesRoom = kPlaceAreaLength - 6;
constexpr size_t kReferencesRoom = kReferencesAreaLength - 10;
// A text is cut into MISC only while this much room is left; less would keep nothing useful.
constexpr size_t kLeastCut = 10;
// A cut is at a blank when one is within the last third of the room.
constexpr size_t kWordReach = 3;
// What a report quotes of a text left out.
constexpr size_t kQuotedLength = 60;
constexpr std::string_view kMiscSeparator = "; ";
// Every kind of MISC piece, in the order MISC holds them.
constexpr std::array<MiscKind, 4> kMiscOrder = {MiscKind::kEmail, MiscKind::kNumber,
                                                MiscKind::kOrganisation, MiscKind::kNote};

constexpr std::array<int, 4> kNameCutOrder = {kThirdNameField, kSecondNameField, kFirstNameField,
                                              kLastNameField};
constexpr std::array<int, 6> kPlaceCutOrder = {kMetroAreaField, kPostOfficeCityField,
                                               kCountryField,   kProvinceField,
                                               kCityField,      kPostalCodeField};

// The number field a kind of number belongs in (0..2 the lines, 3 the fax).
size_t WantedSlot(NumberKind kind) {
  switch (kind) {
    case NumberKind::kFax:
      return 3;
    case NumberKind::kCell:
      return 2;
    case NumberKind::kWork:
      return 1;
    case NumberKind::kHome:
    case NumberKind::kOther:
      break;
  }
  return 0;
}

std::string Quoted(const std::string& bytes) {
  std::string text = Cp437ToUtf8(
      bytes.size() > kQuotedLength ? bytes.substr(0, kQuotedLength - 3) + "..." : bytes);
  return "\"" + text + "\"";
}

std::string Listed(const std::vector<std::string>& items) {
  std::string listed;
  for (const std::string& item : items) listed += (listed.empty() ? "" : ", ") + item;
  return listed;
}

// A character a value cannot hold, as a message names it.
std::string Named(char32_t character) {
  if (character == '\n' || character == '\r') return "a line break";
  if (character == '\t') return "a tab";
  if (character == 0xFFFD) return "a byte that is not UTF-8";
  if (character < 32 || character == 127) {
    return "the control character " + std::to_string(static_cast<unsigned>(character));
  }
  std::string text;
  AppendUtf8(text, character);
  return "\"" + text + "\"";
}

// Whether every byte of `text` is printable ASCII, which a value holds as it is: such a text
// has nothing to join, put in or transliterate.
bool IsPlainAscii(std::string_view text) {
  for (char c : text) {
    if (c < 32 || c > 126) return false;
  }
  return true;
}

// `bytes` cut to at most `room`, at a blank near the end where there is one; the separators
// and blanks before the cut dropped.
std::string CutAtWord(const std::string& bytes, size_t room) {
  if (bytes.size() <= room) return bytes;
  size_t cut = room;
  size_t blank = bytes.rfind(' ', room);
  if (blank != std::string::npos && blank >= room - room / kWordReach) cut = blank;
  std::string kept = bytes.substr(0, cut);
  kept.erase(kept.find_last_not_of(" ;,") + 1);
  return kept;
}

class Fitter {
 public:
  // Fits into `fitted`, whose values keep the room they have.
  Fitter(const IncomingEntry& incoming, const FieldTable& fields, bool strict, FittedEntry& fitted)
      : incoming_(incoming),
        fields_(fields),
        strict_(strict),
        fitted_(fitted),
        bytes_(fitted.entry.values) {
    fitted_.reports.clear();
    fitted_.refusals.clear();
    bytes_.resize(fields.rows.size());
    for (std::string& bytes : bytes_) bytes.clear();
  }

  void Fit() {
    for (const std::string& problem : incoming_.problems) fitted_.reports.push_back(problem);
    if (!incoming_.leftOut.empty()) {
      fitted_.reports.push_back("left out: " + Listed(incoming_.leftOut));
    }
    for (int field = 0; field <= fields_.LastField(); ++field) {
      if (field == kMiscField || IsNumberField(field)) continue;
      if (static_cast<size_t>(field) >= incoming_.texts.size()) break;
      FieldBytes(field, incoming_.texts[static_cast<size_t>(field)]);
    }
    PlaceNumbers();
    FillMisc();
    if (!strict_) {
      FitArea(kNameCutOrder, kNamesRoom);
      CutField(kStreetNameField, kStreetNameLength);
      FitArea(kPlaceCutOrder, kPlacesRoom);
    }
    if (!unheld_.empty()) {
      std::vector<std::string> named;
      for (char32_t c : unheld_) named.push_back(Named(c));
      fitted_.refusals.insert(fitted_.refusals.begin(),
                              "holds what an entry cannot: " + Listed(named) +
                                  " (without --strict, line breaks are put as \"; \" and "
                                  "letters as their base letters)");
    }
    // Each value at its field's width, as FitToWidth makes it.
    for (int field = 0; field <= fields_.LastField(); ++field) {
      bytes_[static_cast<size_t>(field)].resize(static_cast<size_t>(fields_[field].width), ' ');
    }
  }

 private:
  static bool IsNumberField(int field) {
    return std::find(kPhoneFields.begin(), kPhoneFields.end(), field) != kPhoneFields.end();
  }

  const std::string& Caption(int field) const { return fields_[field].caption; }

  // A text as a value's bytes: line breaks joined, letters transliterated, blanks around it
  // dropped (the key keeps its leading ones), cut to `width`, into `out`; `name` names it in
  // reports.
  void FormBytes(const std::string& name, const std::string& text, size_t width,
                 bool keepLeadingBlanks, std::string& out) {
    if (text.empty()) {  // most fields of most files
      out.clear();
      return;
    }
    std::string converted;
    const bool plain = IsPlainAscii(text);
    if (!plain) converted = Converted(name, text);
    std::string_view bytes = plain ? std::string_view(text) : converted;
    if (keepLeadingBlanks) {
      bytes = bytes.substr(0, bytes.find_last_not_of(' ') + 1);
    } else {
      bytes = BlankTrimmed(bytes);
    }
    if (bytes.size() <= width) {
      out.assign(bytes);
    } else if (strict_) {
      fitted_.refusals.push_back(name + " has " + std::to_string(bytes.size()) +
                                 " characters, the field holds " + std::to_string(width));
      out.assign(bytes.substr(0, width));
    } else {
      out = Cut(name, std::string(bytes), width);
    }
  }

  // A text that is not plain ASCII as a value's bytes: line breaks joined and letters
  // transliterated (each such text reported), or with `strict_` the characters no value can
  // hold noted.
  std::string Converted(const std::string& name, const std::string& text) {
    std::string utf8 = strict_ ? text : JoinedLines(text);
    FormText form = Utf8ToFormText(utf8, false);
    if (!form.unheld.empty()) {
      if (strict_) {
        for (char32_t c : form.unheld) {
          if (unheld_.find(c) == std::u32string::npos) unheld_.push_back(c);
        }
      } else {
        form = Utf8ToFormText(utf8, true);
        fitted_.reports.push_back(name + ": \"" + utf8 + "\" stored as \"" +
                                  Cp437ToUtf8(form.bytes) + "\"");
      }
    }
    return std::move(form.bytes);
  }

  void FieldBytes(int field, const std::string& text) {
    FormBytes(Caption(field), text, static_cast<size_t>(fields_[field].width), field == kKeyField,
              bytes_[static_cast<size_t>(field)]);
  }

  // `bytes` cut to `room` and the cut reported under `name`.
  std::string Cut(const std::string& name, const std::string& bytes, size_t room) {
    std::string kept = CutAtWord(bytes, room);
    std::string left = TrimBlanks(bytes.substr(kept.size()));
    left.erase(0, left.find_first_not_of(" ;,"));
    fitted_.reports.push_back(name + " cut to " + std::to_string(kept.size()) +
                              " characters, left out: " + Quoted(left));
    return kept;
  }

  void CutField(int field, size_t room) {
    std::string& bytes = bytes_[static_cast<size_t>(field)];
    if (bytes.size() > room) bytes = Cut(Caption(field), bytes, room);
  }

  // Cuts the fields of an area, in `order`, until they hold `room` characters together.
  template <size_t N>
  void FitArea(const std::array<int, N>& order, size_t room) {
    size_t total = 0;
    for (int field : order) total += bytes_[static_cast<size_t>(field)].size();
    for (int field : order) {
      if (total <= room) return;
      size_t size = bytes_[static_cast<size_t>(field)].size();
      if (size == 0) continue;
      size_t keep = size > total - room ? size - (total - room) : 0;
      CutField(field, keep);
      total -= size - bytes_[static_cast<size_t>(field)].size();
    }
  }

  void PlaceNumbers() {
    for (const IncomingNumber& number : incoming_.numbers) {
      std::optional<std::string> digits = NorthAmericanDigits(number.text, number.ofField);
      std::string written = NumberAsWritten(number.text);
      if (written.empty()) continue;
      std::optional<size_t> slot;
      if (digits) slot = FreeSlot(number.kind);
      if (slot) {
        bytes_[static_cast<size_t>(kPhoneFields[*slot])] = *digits;
      } else {
        numbers_.push_back(
            {MiscKind::kNumber, "the telephone number", number.label + " " + written});
      }
    }
  }

  std::optional<size_t> FreeSlot(NumberKind kind) const {
    auto free = [&](size_t slot) {
      return bytes_[static_cast<size_t>(kPhoneFields[slot])].empty();
    };
    size_t wanted = WantedSlot(kind);
    if (free(wanted)) return wanted;
    if (kind == NumberKind::kFax) return std::nullopt;
    for (size_t slot = 0; slot < 3; ++slot) {
      if (free(slot)) return slot;
    }
    return std::nullopt;
  }

  size_t MiscRoom() const {
    size_t keys = 0;
    for (int field = kFirstAssociatedKeyField; field <= kLastAssociatedKeyField; ++field) {
      keys += bytes_[static_cast<size_t>(field)].size();
    }
    size_t references = keys < kReferencesRoom ? kReferencesRoom - keys : 0;
    return std::min(references, static_cast<size_t>(fields_[kMiscField].width));
  }

  // The pieces of MISC, the file's and the numbers no number field takes, by kind in
  // kMiscOrder and in file order within a kind.
  void FillMisc() {
    const size_t room = MiscRoom();
    std::string& misc = bytes_[kMiscField];
    std::vector<std::string> left;
    size_t wanted = 0;
    std::string bytes;
    auto add = [&](const MiscPiece& piece) {
      FormBytes(piece.what, piece.text, SIZE_MAX, false, bytes);
      if (bytes.empty()) return;
      const size_t separator = misc.empty() ? 0 : kMiscSeparator.size();
      wanted += separator + bytes.size();
      if (misc.size() + separator + bytes.size() <= room) {
        misc.append(misc.empty() ? "" : kMiscSeparator).append(bytes);
        return;
      }
      if (strict_) return;
      const size_t free = room > misc.size() + separator ? room - misc.size() - separator : 0;
      const bool whole = piece.kind == MiscKind::kEmail || piece.kind == MiscKind::kNumber;
      if (whole || free < kLeastCut) {
        left.push_back(piece.what + " " + Quoted(bytes));
        return;
      }
      // The MISC of the tool's own files is named as itself, another file's note by its name.
      const std::string name =
          piece.what == Caption(kMiscField) ? piece.what : piece.what + " in MISC";
      std::string kept = Cut(name, bytes, free);
      misc.append(misc.empty() ? "" : kMiscSeparator).append(kept);
    };
    for (MiscKind kind : kMiscOrder) {
      for (const MiscPiece& piece : incoming_.misc) {
        if (piece.kind == kind) add(piece);
      }
      for (const MiscPiece& piece : numbers_) {
        if (piece.kind == kind) add(piece);
      }
    }
    if (strict_ && wanted > room) {
      fitted_.refusals.push_back("MISC has " + std::to_string(wanted) +
                                 " characters, the field holds " + std::to_string(room));
    }
    if (!left.empty()) fitted_.reports.push_back("no room in MISC, left out: " + Listed(left));
  }

  const IncomingEntry& incoming_;
  const FieldTable& fields_;
  const bool strict_;
  FittedEntry& fitted_;
  std::vector<std::string>& bytes_;  // by field: the value's bytes, without padding until Fit ends
  std::vector<MiscPiece> numbers_;   // the numbers no number field takes
  std::u32string unheld_;            // with `strict_`: the characters no value can hold
};

}  // namespace

std::string JoinedLines(std::string_view text) {
  std::string out;
  bool lineBreak = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      lineBreak = true;
      continue;
    }
    if (c == '\t') c = ' ';
    if (lineBreak) {
      if (c == ' ') continue;  // the blanks that start the next line
      out.erase(out.find_last_not_of(' ') + 1);
      if (!out.empty()) out.append(kMiscSeparator);
      lineBreak = false;
    }
    out.push_back(c);
  }
  return out;
}

FittedEntry FitEntry(const IncomingEntry& incoming, const FieldTable& fields, bool strict) {
  FittedEntry fitted;
  FitEntryInto(incoming, fields, strict, fitted);
  return fitted;
}

void FitEntryInto(const IncomingEntry& incoming, const FieldTable& fields, bool strict,
                  FittedEntry& fitted) {
  Fitter(incoming, fields, strict, fitted).Fit();
}

}  // namespace phonedb
