/*
 * Converts between phone database entries and vCards, in both directions. Going out, CardOfEntry
 * gives standard properties to what a vCard can hold, X-PHONEDB- properties to what it cannot, and
 * turns the leading pieces of MISC back into EMAIL and TEL. Coming in, EntryOfCardInto gathers a
 * card's properties in one pass, then applies the X-PHONEDB- ones and settles the name last, so
 * that a source wins by its kind and not by its place in the card. CardToEntry hands that result
 * to FitEntry. Both directions use the same property names and TEL type table, so a change there
 * affects writing and reading alike.
 */
#include "tool/formats/vcard_entries.h"

#include <algorithm>
#include <array>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "tool/formats/number_text.h"

namespace phonedb {

namespace {

// Pairs an entry field with its property. CardOfEntry writes from the table and ReadExtra looks
// names up in it, so one new row covers both directions.
struct ExtraField {
  int field;
  const char* property;
};

// The fields that have no standard property of their own.
constexpr std::array<ExtraField, 6> kExtraFields = {{
    {kBuildingField, "X-PHONEDB-BUILDING"},
    {kStreetNameField, "X-PHONEDB-STREET"},
    {kStreetTypeField, "X-PHONEDB-STREET-TYPE"},
    {kApartmentField, "X-PHONEDB-APT"},
    {kPostOfficeCityField, "X-PHONEDB-POST-OFFICE-CITY"},
    {kMetroAreaField, "X-PHONEDB-METRO-AREA"},
}};

// Its presence also marks a card as the tool's own, which changes how EntryOfCardInto treats the
// address, the UID, the numbers and a missing name.
constexpr const char* kKeyProperty = "X-PHONEDB-KEY";
// A prefix, completed by one digit from 1 to 9: "X-PHONEDB-ASSOCIATED-KEY-3" holds the third
// associated key.
constexpr const char* kAssociatedKeyProperty = "X-PHONEDB-ASSOCIATED-KEY-";
// Goes into ADR only. X-PHONEDB-APT carries the apartment without it, so a card of the tool's own
// gives back "5" and not "Apt 5".
constexpr const char* kApartmentPrefix = "Apt ";

// The TEL types of phone lines 1 to 3 and the fax.
const std::array<std::vector<std::string>, 4> kPhoneTypes = {
    {{"HOME", "VOICE"}, {"WORK", "VOICE"}, {"CELL", "VOICE"}, {"FAX"}}};

// The reference points into `texts` and must not outlive it; `field` must be a valid index there.
const std::string& Text(const EntryTexts& texts, int field) {
  return texts[static_cast<size_t>(field)];
}

// Empty parts are passed over, so "", "Main" and "St" give "Main St" with no stray blank.
std::string Joined(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += part;
  }
  return joined;
}

// Escapes `text` as one plain value, so it must not be given a structured value: the semicolons
// between the components would be escaped too. An empty text adds no property, and the reader
// relies on that absence to mean an empty field.
void AddText(VCard& card, std::string name, const std::string& text,
             std::vector<VCardParameter> parameters = {}) {
  if (text.empty()) return;
  card.properties.push_back({"", std::move(name), std::move(parameters), EscapeVCardText(text)});
}

// "1995-03-15" from the entry's month name, day and year; empty when the entry has none.
std::string RevisionDate(const EntryTexts& texts) {
  const std::string& year = Text(texts, kYearField);
  const std::string& day = Text(texts, kDayField);
  int month = 0;
  // The index serves as the month number, so the search starts at 1. The names are trimmed before
  // the comparison because the entry's own text is compared as it stands.
  for (size_t i = 1; i < MonthNames.size(); ++i) {
    if (TrimBlanks(MonthNames[i]) == Text(texts, kMonthField)) month = static_cast<int>(i);
  }
  // A partial date gives no REV at all. Day "5" passes and is padded to "05" below.
  if (year.size() != 4 || day.empty() || day.size() > 2 || month == 0) return "";
  auto two = [](const std::string& digits) { return digits.size() == 1 ? "0" + digits : digits; };
  return year + "-" + two(std::to_string(month)) + "-" + two(day);
}

void AddAddress(VCard& card, const EntryTexts& texts) {
  std::string apartment = Text(texts, kApartmentField);
  // The order is fixed by ADR: post office box, extended address, street, city, region, postal
  // code, country. The box stays empty but must keep its place, or the others would shift.
  std::vector<std::string> parts = {
      "",
      apartment.empty() ? "" : kApartmentPrefix + apartment,
      Joined({Text(texts, kBuildingField), Text(texts, kStreetNameField),
              Text(texts, kStreetTypeField)}),
      Text(texts, kCityField),
      Text(texts, kProvinceField),
      Text(texts, kPostalCodeField),
      Text(texts, kCountryField)};
  if (std::all_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); })) {
    return;
  }
  // JoinVCardComponents has already escaped each component, so the value is stored directly and
  // not through AddText.
  card.properties.push_back({"", "ADR", {{"TYPE", {"HOME"}}}, JoinVCardComponents(parts)});
}

// `text` split at each `separator` that no backslash escapes; the escapes stay in the parts.
std::vector<std::string_view> SplitUnescaped(std::string_view text, char separator) {
  // The parts are views into `text`, which must outlive them. There is at least one part even for
  // an empty text, so callers may use the first without a check.
  std::vector<std::string_view> parts;
  parts.reserve(1 + static_cast<size_t>(std::count(text.begin(), text.end(), separator)));
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skipping the character after a backslash keeps an escaped separator inside its part:
    // "a\;b;c" splits at ';' into "a\;b" and "c". A backslash at the very end counts as an
    // ordinary character.
    if (text[i] == '\\' && i + 1 < text.size()) {
      ++i;
    } else if (text[i] == separator) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

void ReadName(const VCardProperty& property, EntryTexts& texts) {
  // The additional names are a list: split at the commas before the escapes are undone.
  std::vector<std::string_view> parts = SplitUnescaped(property.value, ';');
  // Pads a short N such as "Smith;John" with empty views, so the fixed indexes below exist.
  parts.resize(5);
  texts[kLastNameField] = UnescapeVCardText(parts[0]);
  texts[kFirstNameField] = UnescapeVCardText(parts[1]);
  // The first additional name is the second name and the rest together are the third:
  // "Paul,Adam,Lee" gives "Paul" and "Adam Lee".
  std::vector<std::string_view> more = SplitUnescaped(parts[2], ',');
  texts[kSecondNameField] = TrimBlanks(UnescapeVCardText(more[0]));
  std::string third;
  for (size_t i = 1; i < more.size(); ++i) {
    third = Joined({third, TrimBlanks(UnescapeVCardText(more[i]))});
  }
  texts[kThirdNameField] = third;
}

void ReadAddress(const VCardProperty& property, IncomingEntry& incoming) {
  std::vector<std::string> parts = SplitVCardComponents(property.value);
  // An ADR with fewer components is padded with empty ones, so that all seven can be moved from.
  parts.resize(7);
  PutAddress({std::move(parts[0]), std::move(parts[1]), std::move(parts[2]), std::move(parts[3]),
              std::move(parts[4]), std::move(parts[5]), std::move(parts[6])},
             incoming);
}

// `type` is the TEL type in a card and `label` the word for it in MISC. NumberOfTel goes from type
// to label, MiscReader from label back to type.
struct TelType {
  const char* type;
  NumberKind kind;
  const char* label;
};

// The TEL types that pick a number field, the first that a TEL has winning.
constexpr std::array<TelType, 6> kTelTypes = {{
    {"FAX", NumberKind::kFax, "fax"},
    {"CELL", NumberKind::kCell, "cell"},
    {"PAGER", NumberKind::kOther, "pager"},
    {"WORK", NumberKind::kWork, "work"},
    {"HOME", NumberKind::kHome, "home"},
    {"MAIN", NumberKind::kOther, "main"},
}};

// TEL types that say nothing of what a number is for.
bool IsPlainType(const std::string& type) {
  // Compared in upper case because parameter values are kept as written, in whatever case the card
  // has them.
  const std::string upper = UpperCased(type);
  return upper == "VOICE" || upper == "PREF" || upper == "INTERNET" || upper == "X-INTERNET";
}

// Apple's labels of an item group ("_$!<Mobile>!$_", or one the user typed) as a word.
std::string AppleLabel(const std::string& value) {
  std::string label = UnescapeVCardText(value);
  // The size check leaves room for both four-character marks, so the length below cannot wrap
  // around. "_$!<Mobile>!$_" has 14 characters, of which the 6 from position 4 are kept.
  if (label.rfind("_$!<", 0) == 0 && label.size() >= 8 &&
      label.compare(label.size() - 4, 4, ">!$_") == 0) {
    label = label.substr(4, label.size() - 8);
  }
  return NumberLabel(label);
}

// Takes the kind and label from the first match in kTelTypes, so TYPE=WORK,FAX is a fax. Failing
// that, the first other telling type becomes the label and the kind keeps its default; with no
// such type the label stays "tel".
IncomingNumber NumberOfTel(const VCardProperty& property, const std::string& groupLabel) {
  IncomingNumber number;
  number.text = UnescapeVCardText(property.value);
  number.label = "tel";
  bool typed = false;
  for (const TelType& type : kTelTypes) {
    if (HasVCardParameter(property, "TYPE", type.type)) {
      number.kind = type.kind;
      number.label = type.label;
      typed = true;
      break;
    }
  }
  if (!typed) {
    for (const VCardParameter& parameter : property.parameters) {
      if (parameter.name != "TYPE") continue;
      for (const std::string& value : parameter.values) {
        // A value still holding commas is several types in one, which would not do as a single
        // label word.
        if (!typed && !IsPlainType(value) && value.find(',') == std::string::npos) {
          number.label = NumberLabel(value);
          typed = true;
        }
      }
    }
  }
  if (!groupLabel.empty()) {
    // The group's label replaces the label in any case, but the kind only where the types left it
    // open: a TEL typed HOME stays a home number whatever its group is called.
    if (!typed || number.kind == NumberKind::kOther) number.kind = KindOfLabel(groupLabel);
    number.label = groupLabel;
  }
  return number;
}

// REV as YYYY-MM-DD or YYYYMMDD, with or without a time after it: the entry's date fields.
void ReadRevision(const std::string& value, EntryTexts& texts) {
  std::string digits;
  for (char c : value) {
    // The time must not add its digits to the eight of the date: "1995-03-15T10:20:00Z" gives
    // "19950315".
    if (c == 'T') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  // Anything but a full date leaves the date fields as they are.
  if (digits.size() != 8) return;
  texts[kYearField] = digits.substr(0, 4);
  // The month is stored as two digits here, such as "03", while RevisionDate expects a month name.
  texts[kMonthField] = digits.substr(4, 2);
  texts[kDayField] = digits.substr(6, 2);
}

// Returns false for a name it does not know, which the caller then reports as left out.
bool ReadExtra(const VCardProperty& property, EntryTexts& texts) {
  std::string value = UnescapeVCardText(property.value);
  if (property.name == kKeyProperty) {
    texts[kKeyField] = value;
    return true;
  }
  for (const ExtraField& extra : kExtraFields) {
    if (property.name == extra.property) {
      texts[static_cast<size_t>(extra.field)] = value;
      return true;
    }
  }
  const std::string prefix = kAssociatedKeyProperty;
  // Exactly one character may follow the prefix, and it must be 1 to 9; "-0" or "-12" is not
  // taken.
  if (property.name.rfind(prefix, 0) == 0 && property.name.size() == prefix.size() + 1) {
    int n = property.name.back() - '0';
    if (n >= 1 && n <= 9) {
      texts[static_cast<size_t>(kFirstAssociatedKeyField + n - 1)] = value;
      return true;
    }
  }
  return false;
}

// Properties that carry nothing an entry would keep, or that the mapping reads elsewhere.
bool IsFrameProperty(const std::string& name) {
  // Names listed here are dropped silently; a property that is neither read nor listed is reported
  // to the user as left out.
  return name == "UID" || name == "PRODID" || name == "KIND" || name == "CLASS" ||
         name == "X-ABOOK-ID" || name == "X-ABLABEL" || name == "X-ABSHOWAS" ||
         name == "X-EVOLUTION-FILE-AS" || name == "SORT-STRING" || name == "X-ABADR";
}

std::string Lowered(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// MISC's leading pieces that the import made of e-mail addresses and telephone numbers, as
// the properties they came from; the pieces from the first other one on stay the note.
class MiscReader {
 public:
  explicit MiscReader(const std::string& misc) {
    size_t start = 0;
    while (start < misc.size()) {
      size_t end = misc.find("; ", start);
      if (end == std::string::npos) end = misc.size();
      std::string piece = misc.substr(start, end - start);
      if (!TakeEmail(piece) && !TakeNumber(piece)) {
        note = misc.substr(start);
        return;
      }
      // After the last piece `end` is the size of the text, so this steps past it and ends the
      // loop.
      start = end + 2;
    }
  }

  std::vector<VCardProperty> properties;
  std::string note;

 private:
  bool TakeEmail(const std::string& piece) {
    size_t at = piece.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == piece.size() ||
        piece.find('@', at + 1) != std::string::npos ||
        piece.find_first_of(" ,;<>\"") != std::string::npos) {
      return false;
    }
    properties.push_back({"", "EMAIL", {{"TYPE", {"INTERNET"}}}, EscapeVCardText(piece)});
    return true;
  }

  // "cell +47 912 34 567": a label word, a blank and a number (digits and separators, with an
  // extension after it).
  bool TakeNumber(const std::string& piece) {
    size_t blank = piece.find(' ');
    if (blank == std::string::npos || blank == 0) return false;
    std::string label = piece.substr(0, blank);
    if (label.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) {
      return false;
    }
    std::string number = piece.substr(blank + 1);
    if (!IsNumber(number)) return false;
    std::vector<VCardParameter> parameters;
    // "tel" is the label NumberOfTel gives a number without a telling type, so it is written with
    // no TYPE. A label outside kTelTypes becomes the TYPE itself, which NumberOfTel reads back as
    // a label.
    if (label != "tel") {
      std::string type = label;
      for (const TelType& known : kTelTypes) {
        if (label == known.label) type = known.type;
      }
      parameters.push_back({"TYPE", {type}});
    }
    properties.push_back({"", "TEL", std::move(parameters), EscapeVCardText(number)});
    return true;
  }

  static bool IsNumber(const std::string& text) {
    size_t digits = 0;
    size_t i = 0;
    // One leading '+' or '(' is allowed, and a digit must follow it directly.
    if (i < text.size() && (text[i] == '+' || text[i] == '(')) ++i;
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    for (; i < text.size(); ++i) {
      char c = text[i];
      if (c >= '0' && c <= '9') {
        ++digits;
      } else if (std::string_view(" -./()").find(c) == std::string_view::npos) {
        break;
      }
    }
    if (i < text.size()) {
      // An extension: " ext 22", " ext. 22", " x22", ";ext=22".
      std::string rest = Lowered(text.substr(i));
      size_t digit = rest.find_first_of("0123456789");
      if (digit == std::string::npos) return false;
      std::string mark = rest.substr(0, digit);
      if (mark != " ext " && mark != " ext. " && mark != " ext" && mark != " x" && mark != "x" &&
          mark != ";ext=") {
        return false;
      }
      if (rest.find_first_not_of("0123456789", digit) != std::string::npos) return false;
    }
    // Only digits before an extension count. The minimum keeps pieces such as "apt 12" in the
    // note.
    return digits >= 3;
  }
};

// A number as an entry shows it: "416-555-1234".
bool IsDisplayForm(const std::string& text) {
  if (text.size() != 12) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 3 || i == 7;
    if (dash ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

// The card's properties by group, for the labels Apple's programs give an item group.
std::string GroupLabel(const VCard& card, const std::string& group) {
  // Without this, a TEL outside any group would take the label of an X-ABLABEL that has no group
  // either.
  if (group.empty()) return "";
  // Searches the whole card, since the label may stand before or after the property it belongs to.
  for (const VCardProperty& property : card.properties) {
    if (property.group == group && property.name == "X-ABLABEL") return AppleLabel(property.value);
  }
  return "";
}

// Keeps each reason once, in order of first appearance, however often the property occurs.
void AddLeftOut(IncomingEntry& incoming, const std::string& what) {
  if (std::find(incoming.leftOut.begin(), incoming.leftOut.end(), what) == incoming.leftOut.end()) {
    incoming.leftOut.push_back(what);
  }
}

// Joins the organisation and its units with commas: "Acme;;Sales" gives "Acme, Sales", the empty
// component leaving no gap.
std::string OrganisationText(const VCardProperty& property) {
  std::string text;
  for (const std::string& part : SplitVCardComponents(property.value)) {
    std::string trimmed = TrimBlanks(part);
    if (trimmed.empty()) continue;
    text += (text.empty() ? "" : ", ") + trimmed;
  }
  return text;
}

}  // namespace

VCard CardOfEntry(const EntryTexts& texts) {
  VCard card;
  const std::string& key = Text(texts, kKeyField);
  AddText(card, "UID", "phonedb-" + key);
  std::string additional = EscapeVCardText(Text(texts, kSecondNameField));
  if (!Text(texts, kThirdNameField).empty()) {
    // The comma is written even when the second name is empty, so that ReadName still finds this
    // one in third place.
    additional += "," + EscapeVCardText(Text(texts, kThirdNameField));
  }
  card.properties.push_back({"",
                             "N",
                             {},
                             EscapeVCardText(Text(texts, kLastNameField)) + ";" +
                                 EscapeVCardText(Text(texts, kFirstNameField)) + ";" + additional +
                                 ";;"});
  std::string name = FullName(texts);
  // Version 3.0 requires FN, so an entry without a name shows its key there.
  card.properties.push_back({"", "FN", {}, EscapeVCardText(name.empty() ? key : name)});
  AddAddress(card, texts);
  for (size_t i = 0; i < kPhoneFields.size(); ++i) {
    // kPhoneTypes is matched to kPhoneFields by position, so the two must keep the same order and
    // length.
    AddText(card, "TEL", Text(texts, kPhoneFields[i]), {{"TYPE", kPhoneTypes[i]}});
  }
  MiscReader misc(Text(texts, kMiscField));
  for (VCardProperty& property : misc.properties) card.properties.push_back(std::move(property));
  AddText(card, "NOTE", misc.note);
  std::string revision = RevisionDate(texts);
  if (!revision.empty()) card.properties.push_back({"", "REV", {}, revision});
  AddText(card, kKeyProperty, key);
  for (const ExtraField& extra : kExtraFields)
    AddText(card, extra.property, Text(texts, extra.field));
  for (int n = 1; n <= 9; ++n) {
    AddText(card, kAssociatedKeyProperty + std::to_string(n),
            Text(texts, kFirstAssociatedKeyField + n - 1));
  }
  return card;
}

IncomingEntry EntryOfCard(const VCard& card, size_t fieldCount) {
  IncomingEntry incoming;
  EntryOfCardInto(card, fieldCount, incoming);
  return incoming;
}

// `incoming` may be reused from card to card: ClearIncoming comes first because the lists are
// appended to, and many fields are set only if the card has the property.
void EntryOfCardInto(const VCard& card, size_t fieldCount, IncomingEntry& incoming) {
  ClearIncoming(fieldCount, incoming);
  incoming.where =
      "card " + std::to_string(card.number) + " (line " + std::to_string(card.line) + ")";
  for (const VCardError& problem : card.problems) {
    incoming.problems.push_back("line " + std::to_string(problem.line) + ": " + problem.message +
                                ", left out");
  }
  EntryTexts& texts = incoming.texts;
  std::string fullName;
  std::string organisation;
  bool haveName = false;
  bool haveAddress = false;
  // Held back until the loop is done, so they override ADR wherever they stand. The pointers refer
  // to `card.properties`, which is not changed here.
  std::vector<const VCardProperty*> extras;
  for (const VCardProperty& property : card.properties) {
    const std::string& name = property.name;
    if (name == "N") {
      ReadName(property, texts);
      haveName = true;
    } else if (name == "FN") {
      fullName = UnescapeVCardText(property.value);
    } else if (name == "ADR" && !haveAddress) {
      ReadAddress(property, incoming);
      haveAddress = true;
    } else if (name == "TEL") {
      incoming.numbers.push_back(NumberOfTel(property, GroupLabel(card, property.group)));
    } else if (name == "EMAIL") {
      incoming.misc.push_back(
          {MiscKind::kEmail, name, TrimBlanks(UnescapeVCardText(property.value))});
    } else if (name == "ORG") {
      std::string text = OrganisationText(property);
      // The first organisation with any text can later serve as the entry's name; each one is also
      // kept as a misc piece.
      if (organisation.empty()) organisation = text;
      incoming.misc.push_back({MiscKind::kOrganisation, name, text});
    } else if (name == "TITLE" || name == "ROLE") {
      incoming.misc.push_back({MiscKind::kOrganisation, name, UnescapeVCardText(property.value)});
    } else if (name == "NOTE") {
      incoming.misc.push_back({MiscKind::kNote, name, UnescapeVCardText(property.value)});
    } else if (name == "REV") {
      ReadRevision(property.value, texts);
    } else if (name == "UID") {
      incoming.uid = UnescapeVCardText(property.value);
    } else if (name.rfind("X-PHONEDB-", 0) == 0) {
      extras.push_back(&property);
    } else if (!IsFrameProperty(name)) {
      AddLeftOut(incoming, name == "ADR" ? "a second address" : name);
    }
  }
  // A card the tool wrote holds the address's parts apart: those win over what ADR gave.
  const bool ownCard = std::any_of(extras.begin(), extras.end(),
                                   [](const VCardProperty* p) { return p->name == kKeyProperty; });
  if (ownCard) {
    // CardOfEntry writes no property for an empty field, so whatever ADR put into these four must
    // go first, or it would remain where the entry had nothing.
    for (int field : {kBuildingField, kStreetNameField, kStreetTypeField, kApartmentField}) {
      texts[static_cast<size_t>(field)].clear();
    }
    // CardOfEntry makes the UID from the key, which X-PHONEDB-KEY already carries.
    incoming.uid.clear();
    // Its number fields are written in their display form; the numbers MISC kept are not.
    for (IncomingNumber& number : incoming.numbers) number.ofField = IsDisplayForm(number.text);
  }
  for (const VCardProperty* property : extras) {
    if (!ReadExtra(*property, texts)) AddLeftOut(incoming, property->name);
  }
  // Taken after the X-PHONEDB- properties and before any fallback, so it tells whether the card
  // itself gave a last or first name.
  bool noName = Text(texts, kLastNameField).empty() && Text(texts, kFirstNameField).empty();
  if (noName && !organisation.empty() && (fullName.empty() || fullName == organisation)) {
    // A company's card: its name is the organisation's, whole.
    texts[kLastNameField] = organisation;
    // Removes the text now used as the name, so it does not appear in the entry twice. Other
    // organisations and titles stay.
    std::erase_if(incoming.misc, [&](const MiscPiece& piece) {
      return piece.kind == MiscKind::kOrganisation && piece.text == organisation;
    });
  } else if ((!haveName || (noName && !ownCard)) && !fullName.empty()) {
    // Reached when the card has no N, or an N with neither last nor first name. The tool's own
    // cards are excepted in the second case, because their FN is then the key or built from the
    // other name fields.
    SplitFullName(fullName, texts);
  }
}

FittedEntry CardToEntry(const VCard& card, const FieldTable& fields, bool strict) {
  return FitEntry(EntryOfCard(card, fields.rows.size()), fields, strict);
}

}  // namespace phonedb
