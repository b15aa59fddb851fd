// Feeds arbitrary bytes to the card merge as the card file an entry is merged into. A merged
// file must read as one card without a problem, hold the entry's values, and not change when
// the same entry is merged into it again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "entry/configuration_table.h"
#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "tool/formats/card_merge.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/sync_cards.h"

namespace {

const phonedb::FieldTable& Fields() {
  static const phonedb::FieldTable fields = [] {
    phonedb::AppConfig config;
    phonedb::FieldTable table;
    if (!phonedb::LoadConfiguration(phonedb::ShippedConfigurationItems(), config, table).Passed()) {
      abort();
    }
    return table;
  }();
  return fields;
}

// An entry with every mapped part: names, an address, four numbers and a remark, so that every
// line of the card it replaces has its counterpart.
const phonedb::VCard& EntryCard() {
  static const phonedb::VCard card = [] {
    const phonedb::FieldTable& fields = Fields();
    phonedb::EntryFields entry = phonedb::BlankEntry(fields);
    const std::pair<int, const char*> values[] = {
        {0, "SMITH"},         {1, "Smith"},         {2, "Anna"},          {5, "12"},
        {6, "Main"},          {9, "Toronto"},       {15, "416-555-1234"}, {16, "416-555-2345"},
        {17, "416-555-3456"}, {18, "416-555-4567"}, {29, "a remark"},     {31, "March"},
        {32, "15"},           {33, "1995"}};
    for (const auto& [field, text] : values) {
      entry[field] = phonedb::FitToWidth(text, fields[field].width);
    }
    return phonedb::SyncCardOfEntry(entry, fields);
  }();
  return card;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> merged = phonedb::MergeCard(text, EntryCard(), Fields());
  if (!merged) return 0;
  phonedb::VCardFile read = phonedb::ReadVCards(*merged);
  if (!read.errors.empty() || read.cards.size() != 1) abort();
  // The entry the sync writes for the merged card.
  const phonedb::EntryTexts entry =
      phonedb::TextsOfEntry(phonedb::SyncFitCard(read.cards[0], Fields()).entry, Fields());
  if (entry[phonedb::kLastNameField] != "Smith" ||
      entry[phonedb::kPhoneFields[0]] != "4165551234") {
    abort();
  }
  std::optional<std::string> again = phonedb::MergeCard(*merged, EntryCard(), Fields());
  if (!again || *again != *merged) abort();
  return 0;
}
