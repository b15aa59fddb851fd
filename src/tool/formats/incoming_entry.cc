#include "tool/formats/incoming_entry.h"

#include "entry/entry_image.h"
#include "entry/text_rules.h"

namespace phonedb {

void PutAddress(const PostalAddress& address, IncomingEntry& incoming) {
  EntryTexts& texts = incoming.texts;
  std::string extended = TrimBlanks(address.extended);
  for (const char* prefix : {"Apt ", "Apt. ", "#"}) {
    if (extended.rfind(prefix, 0) == 0)
      extended = TrimBlanks(extended.substr(std::string(prefix).size()));
  }
  if (!extended.empty()) {
    if (extended.find_first_not_of("0123456789") == std::string::npos) {
      texts[kApartmentField] = extended;
    } else {
      incoming.leftOut.push_back("the extended address \"" + address.extended + "\"");
    }
  }
  if (!TrimBlanks(address.poBox).empty()) incoming.leftOut.push_back("the post office box");
  std::string street = TrimBlanks(address.street);
  size_t digits = street.find_first_not_of("0123456789");
  if (digits > 0 && digits != std::string::npos && street[digits] == ' ') {
    texts[kBuildingField] = street.substr(0, digits);
    street = TrimBlanks(street.substr(digits));
  }
  texts[kStreetNameField] = street;
  texts[kCityField] = address.city;
  texts[kProvinceField] = address.region;
  texts[kPostalCodeField] = address.postalCode;
  texts[kCountryField] = address.country;
}

}  // namespace phonedb
