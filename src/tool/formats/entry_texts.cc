#include "tool/formats/entry_texts.h"

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "platform/cp437.h"

namespace phonedb {

EntryTexts TextsOfEntry(const EntryFields& entry, const FieldTable& fields) {
  EntryTexts texts(fields.rows.size());
  for (int field = 0; field <= fields.LastField(); ++field) {
    std::string value = entry[field];
    if (field == kKeyField) {
      value.erase(value.find_last_not_of(' ') + 1);
    } else {
      value = TrimBlanks(value);
    }
    texts[static_cast<size_t>(field)] = Cp437ToUtf8(value);
  }
  return texts;
}

std::string FullName(const EntryTexts& texts) {
  std::string name;
  for (int field : {kFirstNameField, kSecondNameField, kThirdNameField, kLastNameField}) {
    const std::string& part = texts[static_cast<size_t>(field)];
    if (part.empty()) continue;
    if (!name.empty()) name += ' ';
    name += part;
  }
  return name;
}

void SplitFullName(const std::string& name, EntryTexts& texts) {
  std::string trimmed = TrimBlanks(name);
  size_t last = trimmed.find_last_of(' ');
  if (last == std::string::npos) {
    texts[kLastNameField] = trimmed;
    return;
  }
  texts[kLastNameField] = trimmed.substr(last + 1);
  texts[kFirstNameField] = TrimBlanks(trimmed.substr(0, last));
}

}  // namespace phonedb
