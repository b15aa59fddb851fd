#include "tool/formats/sync_cards.h"

#include "entry/entry_image.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/vcard_entries.h"

namespace phonedb {

namespace {

std::string Digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

}  // namespace

VCard SyncCardOfEntry(const EntryFields& entry, const FieldTable& fields) {
  return CardOfEntry(TextsOfEntry(entry, fields));
}

IncomingEntry SyncEntryOfCard(const VCard& card, const FieldTable& fields) {
  return EntryOfCard(card, fields.rows.size());
}

bool EntryHoldsProperty(const VCardProperty& property, int occurrence, const IncomingEntry& read) {
  const std::string& name = property.name;
  if (name == "N" || name == "FN" || name == "REV" || name.rfind("X-PHONEDB-", 0) == 0) {
    return true;
  }
  if (name == "ADR" || name == "NOTE") return occurrence == 0;
  if (name != "TEL") return false;
  const std::string number = Digits(ImportedNumber(UnescapeVCardText(property.value)));
  if (number.empty()) return false;
  for (int field : kPhoneFields) {
    if (Digits(read.texts[static_cast<size_t>(field)]) == number) return true;
  }
  return false;
}

}  // namespace phonedb
