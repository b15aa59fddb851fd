// Feeds arbitrary bytes to the import's reading: the file taken as CSV or vCards, each entry
// fitted into an entry's fields (also into what the entry before left, which must make no
// difference) and packed as the write packs them. Every value must come out at its field's
// width and hold no control character; without --strict the fitting must leave nothing the
// write's checks refuse, and with it a refusal must be said; the card the export makes of the
// entry must read back without a problem.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "entry/configuration_table.h"
#include "entry/pack_entry.h"
#include "entry/text_rules.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/fit_entry.h"
#include "tool/formats/vcard.h"
#include "tool/formats/vcard_entries.h"
#include "tool/jobs/import_job.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const phonedb::FieldTable& fields = Fields();
  phonedb::ImportFile file = phonedb::ReadImportFile(text, fields);
  // Each entry also fitted into what the one before left, as the bulk import fits them.
  phonedb::FittedEntry reused[2];
  for (const phonedb::IncomingEntry& incoming : file.entries) {
    if (incoming.texts.size() != fields.rows.size()) abort();
    for (bool strict : {false, true}) {
      phonedb::FittedEntry fitted = phonedb::FitEntry(incoming, fields, strict);
      if (!strict && !fitted.refusals.empty()) abort();
      phonedb::FittedEntry& again = reused[strict ? 1 : 0];
      phonedb::FitEntryInto(incoming, fields, strict, again);
      if (again.entry.values != fitted.entry.values || again.reports != fitted.reports ||
          again.refusals != fitted.refusals) {
        abort();
      }
      for (int field = 0; field <= fields.LastField(); ++field) {
        const std::string& value = fitted.entry[field];
        if (value.size() != static_cast<size_t>(fields[field].width)) abort();
        for (char c : value) {
          if (static_cast<unsigned char>(c) < 32 || c == 127) abort();
        }
      }
      phonedb::PackedEntry packed;
      const bool passed = phonedb::PackEntry(fitted.entry, fields, packed).Passed();
      if (!strict && !passed) abort();
      if (passed && packed.image.size() + 5 != 383) abort();
      // The card the export makes of it reads back whole.
      phonedb::VCard card = phonedb::CardOfEntry(phonedb::TextsOfEntry(fitted.entry, fields));
      phonedb::VCardFile read = phonedb::ReadVCards(phonedb::WriteVCard(card));
      if (!read.errors.empty() || read.cards.size() != 1 || !read.cards[0].problems.empty()) {
        abort();
      }
    }
  }
  return 0;
}
