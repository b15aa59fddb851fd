// Feeds arbitrary bytes to the vCard reader; every card it reads must be written and read
// back with the same properties, reading the bytes a slice of cards at a time must give
// the same cards and problems, and the check of their structure alone the same errors and
// number of cards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form_text.h"
#include "tool/formats/key_from_name.h"
#include "tool/formats/vcard.h"
#include "tool/formats/vcard_slices.h"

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

// The slices of the import against the whole file.
void CheckSlices(std::string_view text, const phonedb::VCardFile& whole) {
  std::vector<phonedb::VCard> cards;
  std::vector<phonedb::VCardError> errors;
  phonedb::ReadVCardSlices(text, 1, [&](phonedb::VCardFile& slice) {
    cards.insert(cards.end(), slice.cards.begin(), slice.cards.end());
    errors.insert(errors.end(), slice.errors.begin(), slice.errors.end());
  });
  if (cards.size() != whole.cards.size() || errors.size() != whole.errors.size()) abort();
  for (size_t c = 0; c < cards.size(); ++c) {
    if (cards[c].number != whole.cards[c].number || cards[c].line != whole.cards[c].line ||
        cards[c].properties.size() != whole.cards[c].properties.size()) {
      abort();
    }
  }
  for (size_t e = 0; e < errors.size(); ++e) {
    if (errors[e].card != whole.errors[e].card || errors[e].line != whole.errors[e].line ||
        errors[e].message != whole.errors[e].message) {
      abort();
    }
  }
}

// The check of the structure, which builds no card, against the whole read.
void CheckStructure(std::string_view text, const phonedb::VCardFile& whole) {
  const phonedb::VCardFileCheck check = phonedb::CheckVCards(text);
  if (check.cards != static_cast<long>(whole.cards.size()) ||
      check.errors.size() != whole.errors.size()) {
    abort();
  }
  for (size_t e = 0; e < check.errors.size(); ++e) {
    if (check.errors[e].card != whole.errors[e].card ||
        check.errors[e].line != whole.errors[e].line ||
        check.errors[e].message != whole.errors[e].message) {
      abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  phonedb::VCardFile file = phonedb::ReadVCards(text);
  CheckSlices(text, file);
  CheckStructure(text, file);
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
