// Feeds arbitrary bytes to the vCard reader; every card it reads must be written and read
// back with the same properties.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tool/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  phonedb::VCardFile file = phonedb::ReadVCards(text);
  std::string written;
  for (const phonedb::VCard& card : file.cards) written += phonedb::WriteVCard(card);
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
