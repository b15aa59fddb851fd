#include "tool/formats/incoming_entry.h"

#include "entry/entry_image.h"
#include "entry/text_rules.h"

namespace phonedb {

void ClearIncoming(size_t fieldCount, IncomingEntry& incoming) {
  for (std::string& text : incoming.texts) text.clear();
  incoming.texts.resize(fieldCount);
  incoming.numbers.clear();
  incoming.misc.clear();
  incoming.where.clear();
  incoming.uid.clear();
  incoming.leftOut.clear();
  incoming.problems.clear();
}

void PutAddress(PostalAddress address, IncomingEntry& incoming) {
  EntryTexts& texts = incoming.texts;
  std::string_view extended = BlankTrimmed(address.extended);
  for (std::string_view prefix : {"Apt ", "Apt. ", "#"}) {
    if (extended.substr(0, prefix.size()) == prefix)
      extended = BlankTrimmed(extended.substr(prefix.size()));
  }
  if (!extended.empty()) {
    if (extended.find_first_not_of("0123456789") == std::string_view::npos) {
      texts[kApartmentField] = extended;
    } else {
      incoming.leftOut.push_back("the extended address \"" + address.extended + "\"");
    }
  }
  if (!BlankTrimmed(address.poBox).empty()) incoming.leftOut.push_back("the post office box");
  std::string_view street = BlankTrimmed(address.street);
  size_t digits = street.find_first_not_of("0123456789");
  if (digits > 0 && digits != std::string_view::npos && street[digits] == ' ') {
    texts[kBuildingField] = street.substr(0, digits);
    street = BlankTrimmed(street.substr(digits));
  }
  texts[kStreetNameField] = street;
  texts[kCityField] = std::move(address.city);
  texts[kProvinceField] = std::move(address.region);
  texts[kPostalCodeField] = std::move(address.postalCode);
  texts[kCountryField] = std::move(address.country);
}

}  // namespace phonedb
