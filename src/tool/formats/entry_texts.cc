#include "tool/formats/entry_texts.h"

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "platform/cp437.h"
#include "platform/form_text.h"
#include "platform/utf8.h"

namespace phonedb {

namespace {

size_t CharacterCount(const std::string& utf8) {
  size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

void NoteUnheld(const std::u32string& characters, std::vector<std::string>& unheld) {
  for (char32_t c : characters) {
    std::string text;
    AppendUtf8(text, c);
    bool known = false;
    for (const std::string& seen : unheld) known = known || seen == text;
    if (!known) unheld.push_back(text);
  }
}

}  // namespace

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

EntryFromTexts EntryOfTexts(const EntryTexts& texts, const FieldTable& fields, bool transliterate) {
  EntryFromTexts result;
  result.entry = BlankEntry(fields);
  for (int field = 0; field <= fields.LastField() && field < static_cast<int>(texts.size());
       ++field) {
    FormText text = Utf8ToFormText(texts[static_cast<size_t>(field)], transliterate);
    NoteUnheld(text.unheld, result.unheld);
    const FieldDef& def = fields[field];
    if (text.bytes.size() > static_cast<size_t>(def.width)) {
      result.overlong.push_back(def.caption + " has " +
                                std::to_string(CharacterCount(texts[static_cast<size_t>(field)])) +
                                " characters, the field holds " + std::to_string(def.width));
    }
    result.entry[field] = FitToWidth(text.bytes, def.width);
  }
  return result;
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

std::string ImportedNumber(const std::string& text) {
  std::string number = TrimBlanks(text);
  if (number.rfind("tel:", 0) == 0) number = number.substr(4);
  if (number.rfind("+1", 0) == 0) number = TrimBlanks(number.substr(2));
  if (!number.empty() && (number[0] == '-' || number[0] == '.')) number = number.substr(1);
  return number;
}

}  // namespace phonedb
