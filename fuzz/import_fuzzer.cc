// Feeds arbitrary bytes to the import's reading: the file taken as CSV or vCards, each entry's
// texts put into an entry's fields and packed as the write packs them. Every value must come
// out at its field's width and hold no control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "entry/configuration_table.h"
#include "entry/pack_entry.h"
#include "entry/text_rules.h"
#include "tool/formats/entry_texts.h"
#include "tool/jobs/import_job.h"

namespace {

const phonedb::FieldTable& Fields() {
  static const phonedb::FieldTable fields = [] {
    phonedb::AppConfig config;
    phonedb::FieldTable table;
    phonedb::ConfigReader reader(phonedb::ShippedConfigurationItems());
    if (!phonedb::ReadColours(reader, config) || !phonedb::ReadFieldLayout(reader, config, table)) {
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
  for (const phonedb::IncomingEntry& incoming : file.entries) {
    if (incoming.texts.size() != fields.rows.size()) abort();
    for (bool transliterate : {false, true}) {
      phonedb::EntryFromTexts made = phonedb::EntryOfTexts(incoming.texts, fields, transliterate);
      for (int field = 0; field <= fields.LastField(); ++field) {
        const std::string& value = made.entry[field];
        if (value.size() != static_cast<size_t>(fields[field].width)) abort();
        for (char c : value) {
          if (static_cast<unsigned char>(c) < 32 || c == 127) abort();
        }
      }
      phonedb::PackedEntry packed;
      if (phonedb::PackEntry(made.entry, fields, packed).Passed() &&
          packed.image.size() + 5 != 383) {
        abort();
      }
    }
  }
  return 0;
}
