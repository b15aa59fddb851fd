// Feeds arbitrary bytes to the vCard reader; every card it reads must be written and read
// back with the same properties.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form_text.h"
#include "tool/formats/key_from_name.h"
#include "tool/formats/vcard.h"

namespace {

// What an entry would take from a value: no control character may come through.
void CheckFormText(const std::string& text) {
  for (bool transliterate : {false, true}) {
    phonedb::FormText form = phonedb::Utf8ToFormText(text, transliterate);
    for (char c : form.bytes) {
      auto byte = static_cast<unsigned char>(c);
      if (byte < 32 || byte == 127) abort();
    }
  }
}

void CheckValues(const phonedb::VCard& card) {
  for (const phonedb::VCardProperty& property : card.properties) {
    CheckFormText(phonedb::UnescapeVCardText(property.value));
    std::vector<std::string> parts = phonedb::SplitVCardComponents(property.value);
    std::string key = phonedb::KeyFromName(parts[0], parts.size() > 1 ? parts[1] : "",
                                           [](const std::string&) { return false; });
    if (key.size() != 10) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  phonedb::VCardFile file = phonedb::ReadVCards(text);
  std::string written;
  for (const phonedb::VCard& card : file.cards) {
    CheckValues(card);
    written += phonedb::WriteVCard(card);
  }
  if (file.cards.empty()) return 0;
  phonedb::VCardFile again = phonedb::ReadVCards(written);
  if (!again.errors.empty() || again.cards.size() != file.cards.size()) abort();
  for (size_t c = 0; c < file.cards.size(); ++c) {
    const auto& before = file.cards[c].properties;
    const auto& after = again.cards[c].properties;
    if (before.size() != after.size()) abort();
    for (size_t p = 0; p < before.size(); ++p) {
      if (before[p].group != after[p].group || before[p].name != after[p].name ||
          before[p].value != after[p].value ||
          before[p].parameters.size() != after[p].parameters.size()) {
        abort();
      }
    }
  }
  return 0;
}
