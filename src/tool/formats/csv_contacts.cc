#include "tool/formats/csv_contacts.h"

#include <algorithm>
#include <map>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "tool/formats/number_text.h"

namespace phonedb {

namespace {

enum class Role {
  kUnknown,
  kIgnored,
  kFirstName,
  kMiddleName,
  kLastName,
  kFullName,
  kEmail,
  kEmailValue,  // Google's "E-mail N - Value"
  kPhone,       // a column of one kind of number: "Home Phone"
  kPhoneValue,  // Google's "Phone N - Value", typed by "Phone N - Type"
  kPhoneType,
  kAddress,
  kOrganisation,
  kTitle,
  kNote,
};

enum class Part {
  kNone,
  kStreet,
  kStreet2,
  kCity,
  kRegion,
  kPostalCode,
  kCountry,
  kPoBox,
  kExtended,
  kFormatted
};

struct Column {
  Role role = Role::kUnknown;
  std::string header;  // as written
  int number = 0;      // Google's N; the address group's rank for addresses
  Part part = Part::kNone;
  NumberKind kind = NumberKind::kOther;
  std::string label;
};

// The address groups in the order the first filled one is taken.
constexpr int kHomeRank = 0;
constexpr int kBusinessRank = 1000;
constexpr int kOtherRank = 2000;

std::string Lowered(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  return out;
}

// A header cell as the table compares it: trimmed, lower case, without abook's leading "#",
// "e-mail" as "email".
std::string Normalised(const std::string& cell) {
  std::string name = Lowered(TrimBlanks(cell));
  if (!name.empty() && name[0] == '#') name.erase(0, 1);
  for (size_t at = name.find("e-mail"); at != std::string::npos; at = name.find("e-mail"))
    name.replace(at, 6, "email");
  return TrimBlanks(name);
}

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool StartsWith(const std::string& text, std::string_view start) {
  return text.compare(0, start.size(), start) == 0;
}

Part PartOf(const std::string& name) {
  static const std::map<std::string, Part> parts = {
      {"street", Part::kStreet},
      {"address", Part::kStreet},
      {"street 2", Part::kStreet2},
      {"street 3", Part::kStreet2},
      {"address 2", Part::kStreet2},
      {"extended address", Part::kExtended},
      {"city", Part::kCity},
      {"state", Part::kRegion},
      {"region", Part::kRegion},
      {"postal code", Part::kPostalCode},
      {"zipcode", Part::kPostalCode},
      {"zip code", Part::kPostalCode},
      {"zip", Part::kPostalCode},
      {"country", Part::kCountry},
      {"country/region", Part::kCountry},
      {"po box", Part::kPoBox},
      {"address po box", Part::kPoBox},
      {"formatted", Part::kFormatted},
  };
  auto found = parts.find(name);
  return found == parts.end() ? Part::kNone : found->second;
}

// Google's "Phone 2 - Value": the word before the number, the number, the word after " - ".
bool SplitNumbered(const std::string& name, std::string& word, int& number, std::string& rest) {
  size_t dash = name.find(" - ");
  if (dash == std::string::npos) return false;
  std::string head = name.substr(0, dash);
  size_t blank = head.rfind(' ');
  if (blank == std::string::npos) return false;
  std::string digits = head.substr(blank + 1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
      digits.size() > 3) {
    return false;
  }
  word = head.substr(0, blank);
  number = std::stoi(digits);
  rest = name.substr(dash + 3);
  return true;
}

Column NumberedColumn(const std::string& word, int number, const std::string& rest) {
  Column column;
  column.number = number;
  const bool type = rest == "type" || rest == "label";
  if (word == "phone") {
    column.role = rest == "value" ? Role::kPhoneValue : type ? Role::kPhoneType : Role::kUnknown;
  } else if (word == "email") {
    column.role = rest == "value" ? Role::kEmailValue : type ? Role::kIgnored : Role::kUnknown;
  } else if (word == "address") {
    column.part = PartOf(rest);
    column.role = column.part != Part::kNone ? Role::kAddress
                  : type                     ? Role::kIgnored
                                             : Role::kUnknown;
  } else if (word == "organization") {
    column.role = rest == "name" || rest == "department" ? Role::kOrganisation
                  : rest == "title"                      ? Role::kTitle
                  : type                                 ? Role::kIgnored
                                                         : Role::kUnknown;
  } else if (type) {
    // The type of a value with no field ("Website 1 - Type"): the value is named alone.
    column.role = Role::kIgnored;
  }
  return column;
}

// A column of numbers of one kind: "Home Phone", "Mobile Number", "Business Fax", "Pager".
bool IsPhoneColumn(const std::string& name) {
  return EndsWith(name, "phone") || EndsWith(name, "phone 2") || EndsWith(name, " fax") ||
         name == "fax" || name == "pager" || name == "mobile" || name == "mobile number" ||
         name == "pager number" || name == "fax number" || name == "phone number";
}

Column PhoneColumn(const std::string& name) {
  Column column;
  column.role = Role::kPhone;
  column.kind = KindOfLabel(name);
  switch (column.kind) {
    case NumberKind::kFax:
      column.label = "fax";
      break;
    case NumberKind::kCell:
      column.label = "cell";
      break;
    case NumberKind::kWork:
      column.label = "work";
      break;
    case NumberKind::kHome:
      column.label = "home";
      break;
    case NumberKind::kOther: {
      std::string word = name;
      for (std::string_view end : {" phone 2", " phone", " number"}) {
        if (EndsWith(word, end)) word.erase(word.size() - end.size());
      }
      column.label = NumberLabel(word);
      break;
    }
  }
  return column;
}

bool IsBookkeeping(const std::string& name) {
  static const char* const kNames[] = {"email type",
                                       "email display name",
                                       "email 2 type",
                                       "email 2 display name",
                                       "email 3 type",
                                       "email 3 display name",
                                       "group membership",
                                       "labels",
                                       "photo",
                                       "file as",
                                       "initials",
                                       "sensitivity",
                                       "priority",
                                       "categories",
                                       "display name",
                                       "nickname yomi"};
  for (const char* known : kNames) {
    if (name == known) return true;
  }
  return name.find("yomi") != std::string::npos || StartsWith(name, "phonetic");
}

Column ColumnOf(const std::string& cell) {
  const std::string name = Normalised(cell);
  Column column;
  std::string word;
  std::string rest;
  int number = 0;
  if (SplitNumbered(name, word, number, rest)) {
    column = NumberedColumn(word, number, rest);
  } else if (name == "first name" || name == "given name") {
    column.role = Role::kFirstName;
  } else if (name == "middle name" || name == "additional name") {
    column.role = Role::kMiddleName;
  } else if (name == "last name" || name == "family name" || name == "surname") {
    column.role = Role::kLastName;
  } else if (name == "name" || name == "full name") {
    column.role = Role::kFullName;
  } else if (name == "email" || name == "primary email" || name == "secondary email" ||
             (StartsWith(name, "email") && EndsWith(name, "address"))) {
    column.role = Role::kEmail;
  } else if (name == "company" || name == "organization" || name == "organization name" ||
             name == "department" || name == "organization department") {
    column.role = Role::kOrganisation;
  } else if (name == "job title" || name == "organization title") {
    column.role = Role::kTitle;
  } else if (name == "notes" || name == "note") {
    column.role = Role::kNote;
  } else if (IsBookkeeping(name)) {
    column.role = Role::kIgnored;
  } else if (size_t blank = name.find(' ');
             blank != std::string::npos && PartOf(name.substr(blank + 1)) != Part::kNone) {
    const std::string group = name.substr(0, blank);
    column.part = PartOf(name.substr(blank + 1));
    column.number = group == "home"                          ? kHomeRank
                    : group == "business" || group == "work" ? kBusinessRank
                    : group == "other"                       ? kOtherRank
                                                             : -1;
    column.role = column.number >= 0 ? Role::kAddress : Role::kUnknown;
  } else if (IsPhoneColumn(name)) {
    column = PhoneColumn(name);
  }
  column.header = TrimBlanks(cell);
  return column;
}

// The values of a cell: Google puts " ::: " between several.
std::vector<std::string> Values(const std::string& cell) {
  std::vector<std::string> values;
  size_t start = 0;
  while (start <= cell.size()) {
    size_t end = cell.find(":::", start);
    if (end == std::string::npos) end = cell.size();
    std::string value = TrimBlanks(cell.substr(start, end - start));
    if (!value.empty()) values.push_back(value);
    start = end + 3;
  }
  return values;
}

class RowReader {
 public:
  RowReader(const std::vector<Column>& columns, size_t fieldCount)
      : columns_(columns), fieldCount_(fieldCount) {}

  IncomingEntry Read(const CsvRecord& record) {
    IncomingEntry incoming;
    incoming.texts.resize(fieldCount_);
    incoming.where = "line " + std::to_string(record.line);
    std::map<int, PostalAddress> addresses;
    std::map<int, bool> formattedOnly;
    std::string fullName;
    for (size_t i = 0; i < columns_.size(); ++i) {
      const Column& column = columns_[i];
      const std::string& cell = record.fields[i];
      if (TrimBlanks(cell).empty()) continue;
      switch (column.role) {
        case Role::kFirstName:
          incoming.texts[kFirstNameField] = cell;
          break;
        case Role::kMiddleName:
          incoming.texts[kSecondNameField] = cell;
          break;
        case Role::kLastName:
          incoming.texts[kLastNameField] = cell;
          break;
        case Role::kFullName:
          fullName = cell;
          break;
        case Role::kEmail:
        case Role::kEmailValue:
          for (const std::string& value : Values(cell))
            incoming.misc.push_back({MiscKind::kEmail, column.header, value});
          break;
        case Role::kPhone:
          for (const std::string& value : Values(cell))
            incoming.numbers.push_back({value, column.kind, column.label});
          break;
        case Role::kPhoneValue:
          AddTypedNumbers(record, column, cell, incoming);
          break;
        case Role::kAddress:
          if (column.part == Part::kFormatted) {
            formattedOnly.try_emplace(column.number, true);
          } else {
            formattedOnly[column.number] = false;
            PutPart(addresses[column.number], column.part, cell);
          }
          break;
        case Role::kOrganisation:
        case Role::kTitle:
          incoming.misc.push_back({MiscKind::kOrganisation, column.header, TrimBlanks(cell)});
          break;
        case Role::kNote:
          incoming.misc.push_back({MiscKind::kNote, column.header, cell});
          break;
        case Role::kUnknown:
          incoming.leftOut.push_back(column.header);
          break;
        case Role::kPhoneType:
        case Role::kIgnored:
          break;
      }
    }
    PutNames(fullName, incoming);
    PutFirstAddress(addresses, formattedOnly, incoming);
    return incoming;
  }

 private:
  void AddTypedNumbers(const CsvRecord& record, const Column& value, const std::string& cell,
                       IncomingEntry& incoming) const {
    std::string type;
    for (size_t i = 0; i < columns_.size(); ++i) {
      if (columns_[i].role == Role::kPhoneType && columns_[i].number == value.number) {
        type = record.fields[i];
      }
    }
    // Google marks the preferred type with "* ".
    type = TrimBlanks(type);
    if (!type.empty() && type[0] == '*') type = TrimBlanks(type.substr(1));
    std::string label = NumberLabel(type);
    for (const std::string& number : Values(cell))
      incoming.numbers.push_back({number, KindOfLabel(label), label});
  }

  static void PutPart(PostalAddress& address, Part part, const std::string& cell) {
    std::string text = TrimBlanks(cell);
    switch (part) {
      case Part::kStreet:
        address.street = text;
        break;
      case Part::kStreet2:
      case Part::kExtended:
        address.extended += (address.extended.empty() ? "" : ", ") + text;
        break;
      case Part::kCity:
        address.city = text;
        break;
      case Part::kRegion:
        address.region = text;
        break;
      case Part::kPostalCode:
        address.postalCode = text;
        break;
      case Part::kCountry:
        address.country = text;
        break;
      case Part::kPoBox:
        address.poBox = text;
        break;
      case Part::kFormatted:
      case Part::kNone:
        break;
    }
  }

  static void PutNames(const std::string& fullName, IncomingEntry& incoming) {
    EntryTexts& texts = incoming.texts;
    if (!texts[kLastNameField].empty() || !texts[kFirstNameField].empty()) return;
    if (!TrimBlanks(fullName).empty()) {
      SplitFullName(fullName, texts);
      return;
    }
    // A company's row: its name is the organisation's, whole.
    for (auto piece = incoming.misc.begin(); piece != incoming.misc.end(); ++piece) {
      if (piece->kind == MiscKind::kOrganisation) {
        texts[kLastNameField] = piece->text;
        incoming.misc.erase(piece);
        return;
      }
    }
  }

  static void PutFirstAddress(const std::map<int, PostalAddress>& addresses,
                              const std::map<int, bool>& formattedOnly, IncomingEntry& incoming) {
    bool put = false;
    for (const auto& [rank, address] : addresses) {
      if (put) {
        incoming.leftOut.push_back("a second address");
        break;
      }
      PutAddress(address, incoming);
      put = true;
    }
    for (const auto& [rank, only] : formattedOnly) {
      if (only) incoming.leftOut.push_back(put ? "a second address" : "an address in one text");
    }
  }

  const std::vector<Column>& columns_;
  size_t fieldCount_;
};

}  // namespace

bool IsContactsHeader(const CsvRow& header) {
  return std::any_of(header.begin(), header.end(), [](const std::string& cell) {
    Role role = ColumnOf(cell).role;
    return role == Role::kFirstName || role == Role::kLastName || role == Role::kFullName ||
           role == Role::kEmail || role == Role::kEmailValue || role == Role::kPhone ||
           role == Role::kPhoneValue;
  });
}

std::vector<IncomingEntry> EntriesOfContactsCsv(const CsvFile& file, size_t fieldCount) {
  std::vector<Column> columns;
  for (const std::string& cell : file.header) columns.push_back(ColumnOf(cell));
  RowReader reader(columns, fieldCount);
  std::vector<IncomingEntry> entries;
  for (const CsvRecord& record : file.records) entries.push_back(reader.Read(record));
  return entries;
}

}  // namespace phonedb
