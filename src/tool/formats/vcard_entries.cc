#include "tool/formats/vcard_entries.h"

#include <algorithm>
#include <array>

#include "entry/entry_image.h"
#include "entry/text_rules.h"

namespace phonedb {

namespace {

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

constexpr const char* kKeyProperty = "X-PHONEDB-KEY";
constexpr const char* kAssociatedKeyProperty = "X-PHONEDB-ASSOCIATED-KEY-";
constexpr const char* kApartmentPrefix = "Apt ";

// The TEL types of phone lines 1 to 3 and the fax.
const std::array<std::vector<std::string>, 4> kPhoneTypes = {
    {{"HOME", "VOICE"}, {"WORK", "VOICE"}, {"CELL", "VOICE"}, {"FAX"}}};

const std::string& Text(const EntryTexts& texts, int field) {
  return texts[static_cast<size_t>(field)];
}

std::string Joined(std::initializer_list<std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += ' ';
    joined += part;
  }
  return joined;
}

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
  for (size_t i = 1; i < MonthNames.size(); ++i) {
    if (TrimBlanks(MonthNames[i]) == Text(texts, kMonthField)) month = static_cast<int>(i);
  }
  if (year.size() != 4 || day.empty() || day.size() > 2 || month == 0) return "";
  auto two = [](const std::string& digits) { return digits.size() == 1 ? "0" + digits : digits; };
  return year + "-" + two(std::to_string(month)) + "-" + two(day);
}

void AddAddress(VCard& card, const EntryTexts& texts) {
  std::string apartment = Text(texts, kApartmentField);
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
  card.properties.push_back({"", "ADR", {{"TYPE", {"HOME"}}}, JoinVCardComponents(parts)});
}

// `text` split at each `separator` that no backslash escapes; the escapes stay in the parts.
std::vector<std::string> SplitUnescaped(std::string_view text, char separator) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      parts.back() += text.substr(i, 2);
      ++i;
    } else if (text[i] == separator) {
      parts.emplace_back();
    } else {
      parts.back() += text[i];
    }
  }
  return parts;
}

void ReadName(const VCardProperty& property, EntryTexts& texts) {
  // The additional names are a list: split at the commas before the escapes are undone.
  std::vector<std::string> parts = SplitUnescaped(property.value, ';');
  parts.resize(5);
  texts[kLastNameField] = UnescapeVCardText(parts[0]);
  texts[kFirstNameField] = UnescapeVCardText(parts[1]);
  std::vector<std::string> more = SplitUnescaped(parts[2], ',');
  for (std::string& name : more) name = UnescapeVCardText(name);
  texts[kSecondNameField] = TrimBlanks(more[0]);
  std::string third;
  for (size_t i = 1; i < more.size(); ++i) third = Joined({third, TrimBlanks(more[i])});
  texts[kThirdNameField] = third;
}

void ReadAddress(const VCardProperty& property, EntryTexts& texts, IncomingEntry& incoming) {
  std::vector<std::string> parts = SplitVCardComponents(property.value);
  parts.resize(7);
  std::string extended = TrimBlanks(parts[1]);
  if (extended.rfind(kApartmentPrefix, 0) == 0) extended = TrimBlanks(extended.substr(4));
  if (!extended.empty()) {
    if (extended.find_first_not_of("0123456789") == std::string::npos) {
      texts[kApartmentField] = extended;
    } else {
      incoming.leftOut.push_back("the extended address \"" + parts[1] + "\"");
    }
  }
  if (!TrimBlanks(parts[0]).empty()) incoming.leftOut.push_back("the post office box");
  std::string street = TrimBlanks(parts[2]);
  size_t digits = street.find_first_not_of("0123456789");
  if (digits > 0 && digits != std::string::npos && street[digits] == ' ') {
    texts[kBuildingField] = street.substr(0, digits);
    street = TrimBlanks(street.substr(digits));
  }
  texts[kStreetNameField] = street;
  texts[kCityField] = parts[3];
  texts[kProvinceField] = parts[4];
  texts[kPostalCodeField] = parts[5];
  texts[kCountryField] = parts[6];
}

// Phone line 1..3 (0..2) or the fax (3) a TEL goes to, or -1 when the entry has no room.
int PhoneSlot(const VCardProperty& property, const EntryTexts& texts) {
  auto freeSlot = [&](size_t slot) { return Text(texts, kPhoneFields[slot]).empty(); };
  int wanted = HasVCardParameter(property, "TYPE", "FAX")    ? 3
               : HasVCardParameter(property, "TYPE", "CELL") ? 2
               : HasVCardParameter(property, "TYPE", "WORK") ? 1
                                                             : 0;
  if (freeSlot(static_cast<size_t>(wanted))) return wanted;
  if (wanted == 3) return -1;
  for (size_t slot = 0; slot < 3; ++slot) {
    if (freeSlot(slot)) return static_cast<int>(slot);
  }
  return -1;
}

void ReadPhone(const VCardProperty& property, EntryTexts& texts, IncomingEntry& incoming) {
  std::string number = ImportedNumber(UnescapeVCardText(property.value));
  int slot = PhoneSlot(property, texts);
  if (slot < 0) {
    incoming.leftOut.push_back("the telephone number " + number);
    return;
  }
  texts[static_cast<size_t>(kPhoneFields[static_cast<size_t>(slot)])] = number;
}

// REV as YYYY-MM-DD or YYYYMMDD, with or without a time after it: the entry's date fields.
void ReadRevision(const std::string& value, EntryTexts& texts) {
  std::string digits;
  for (char c : value) {
    if (c == 'T') break;
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() != 8) return;
  texts[kYearField] = digits.substr(0, 4);
  texts[kMonthField] = digits.substr(4, 2);
  texts[kDayField] = digits.substr(6, 2);
}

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
  if (property.name.rfind(prefix, 0) == 0 && property.name.size() == prefix.size() + 1) {
    int n = property.name.back() - '0';
    if (n >= 1 && n <= 9) {
      texts[static_cast<size_t>(kFirstAssociatedKeyField + n - 1)] = value;
      return true;
    }
  }
  return false;
}

// Properties that carry nothing an entry would keep.
bool IsFrameProperty(const std::string& name) {
  return name == "UID" || name == "PRODID" || name == "KIND" || name == "CLASS" ||
         name == "X-ABOOK-ID";
}

}  // namespace

VCard CardOfEntry(const EntryTexts& texts) {
  VCard card;
  const std::string& key = Text(texts, kKeyField);
  AddText(card, "UID", "phonedb-" + key);
  std::string additional = EscapeVCardText(Text(texts, kSecondNameField));
  if (!Text(texts, kThirdNameField).empty()) {
    additional += "," + EscapeVCardText(Text(texts, kThirdNameField));
  }
  card.properties.push_back({"",
                             "N",
                             {},
                             EscapeVCardText(Text(texts, kLastNameField)) + ";" +
                                 EscapeVCardText(Text(texts, kFirstNameField)) + ";" + additional +
                                 ";;"});
  std::string name = FullName(texts);
  card.properties.push_back({"", "FN", {}, EscapeVCardText(name.empty() ? key : name)});
  AddAddress(card, texts);
  for (size_t i = 0; i < kPhoneFields.size(); ++i) {
    AddText(card, "TEL", Text(texts, kPhoneFields[i]), {{"TYPE", kPhoneTypes[i]}});
  }
  AddText(card, "NOTE", Text(texts, kMiscField));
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
  incoming.texts.resize(fieldCount);
  incoming.where =
      "card " + std::to_string(card.number) + " (line " + std::to_string(card.line) + ")";
  EntryTexts& texts = incoming.texts;
  std::string fullName;
  bool haveName = false;
  bool haveAddress = false;
  std::vector<const VCardProperty*> extras;
  for (const VCardProperty& property : card.properties) {
    const std::string& name = property.name;
    if (name == "N") {
      ReadName(property, texts);
      haveName = true;
    } else if (name == "FN") {
      fullName = UnescapeVCardText(property.value);
    } else if (name == "ADR" && !haveAddress) {
      ReadAddress(property, texts, incoming);
      haveAddress = true;
    } else if (name == "TEL") {
      ReadPhone(property, texts, incoming);
    } else if (name == "NOTE" && Text(texts, kMiscField).empty()) {
      texts[kMiscField] = UnescapeVCardText(property.value);
    } else if (name == "REV") {
      ReadRevision(property.value, texts);
    } else if (name.rfind("X-PHONEDB-", 0) == 0) {
      extras.push_back(&property);
    } else if (!IsFrameProperty(name)) {
      std::string what = name == "ADR"    ? "a second address"
                         : name == "NOTE" ? "a second note"
                                          : name;
      if (std::find(incoming.leftOut.begin(), incoming.leftOut.end(), what) ==
          incoming.leftOut.end()) {
        incoming.leftOut.push_back(what);
      }
    }
  }
  // A card the tool wrote holds the address's parts apart: those win over what ADR gave.
  const bool ownCard = std::any_of(extras.begin(), extras.end(),
                                   [](const VCardProperty* p) { return p->name == kKeyProperty; });
  if (ownCard) {
    for (int field : {kBuildingField, kStreetNameField, kStreetTypeField, kApartmentField}) {
      texts[static_cast<size_t>(field)].clear();
    }
  }
  for (const VCardProperty* property : extras) {
    if (!ReadExtra(*property, texts)) incoming.leftOut.push_back(property->name);
  }
  bool noName = Text(texts, kLastNameField).empty() && Text(texts, kFirstNameField).empty();
  if ((!haveName || (noName && !ownCard)) && !fullName.empty()) SplitFullName(fullName, texts);
  return incoming;
}

}  // namespace phonedb
