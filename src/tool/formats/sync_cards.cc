#include "tool/formats/sync_cards.h"

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/number_text.h"
#include "tool/formats/vcard_entries.h"

namespace phonedb {

std::string Digits(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

namespace {

// What the import reads of the property alone, on a card with a name (an ORG alone would be
// a company's name).
IncomingEntry EntryOfProperty(const VCardProperty& property, const FieldTable& fields) {
  VCard alone;
  alone.properties.push_back({"", "N", {}, "name;;;;"});
  alone.properties.push_back(property);
  return EntryOfCard(alone, fields.rows.size());
}

}  // namespace

VCard SyncCardOfEntry(const EntryFields& entry, const FieldTable& fields) {
  return CardOfEntry(TextsOfEntry(entry, fields));
}

IncomingEntry SyncEntryOfCard(const VCard& card, const FieldTable& fields) {
  return EntryOfCard(card, fields.rows.size());
}

FittedEntry SyncFitCard(const VCard& card, const FieldTable& fields) {
  return CardToEntry(card, fields, false);
}

bool EntryHoldsProperty(const VCardProperty& property, int occurrence, const FittedEntry& fitted,
                        const FieldTable& fields) {
  const std::string& name = property.name;
  if (name == "N" || name == "FN" || name == "REV" || name.rfind("X-PHONEDB-", 0) == 0) {
    return true;
  }
  if (name == "ADR" || name == "NOTE") return occurrence == 0;
  if (name != "TEL") return false;
  const IncomingEntry read = EntryOfProperty(property, fields);
  if (read.numbers.empty()) return false;
  const std::optional<std::string> number = NorthAmericanDigits(read.numbers[0].text, true);
  if (!number) return false;
  for (int field : kPhoneFields) {
    if (Digits(fitted.entry[field]) == *number) return true;
  }
  return false;
}

std::string MiscPieceOf(const VCardProperty& property, const FieldTable& fields) {
  const std::string& name = property.name;
  if (name != "TEL" && name != "EMAIL" && name != "ORG" && name != "TITLE" && name != "ROLE") {
    return "";
  }
  const IncomingEntry incoming = EntryOfProperty(property, fields);
  if (name == "TEL") {
    if (incoming.numbers.empty()) return "";
    const std::string written = NumberAsWritten(incoming.numbers[0].text);
    return written.empty() ? "" : incoming.numbers[0].label + " " + written;
  }
  return incoming.misc.empty() ? "" : JoinedLines(TrimBlanks(incoming.misc[0].text));
}

std::vector<std::string> MiscPieces(std::string_view misc) {
  std::vector<std::string> pieces;
  const std::string trimmed = TrimBlanks(misc);
  if (trimmed.empty()) return pieces;
  for (size_t start = 0;;) {
    const size_t end = trimmed.find("; ", start);
    pieces.push_back(trimmed.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 2;
  }
}

}  // namespace phonedb
