#include "entry/pack_entry.h"

#include "entry/entry_image.h"
#include "entry/text_rules.h"

namespace phonedb {

namespace {

bool IsBlank(const std::string& value) {
  return value.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

CheckResult<EntryCheck> PackEntry(EntryFields& entry, const FieldTable& fields,
                                  PackedEntry& packed) {
  std::string& image = packed.image;

  if (!AppendTextArea(entry, kLastNameField, kThirdNameField, kNamesAreaLength, image))
    return CheckResult<EntryCheck>::Refuse({"First 4 items too long", false});
  image += PackDigitArea(entry, fields, kBuildingField, kBuildingAreaLength);

  std::string_view street = BlankTrimmed(entry[kStreetNameField]);
  if (street.size() > kStreetNameLength)
    return CheckResult<EntryCheck>::Refuse({"Street length > 30", true});
  image.append(street).append(kStreetNameLength - street.size(), ' ');
  int streetType = PackStreetType(entry[kStreetTypeField]);
  image += static_cast<char>(streetType);
  if (streetType == kNoStreetType && !IsBlank(entry[kStreetTypeField])) {
    packed.warning = EntryCheck{"St. 2nd Name not writing", true};
  }
  image += PackDigitArea(entry, fields, kApartmentField, kApartmentAreaLength);

  if (!AppendTextArea(entry, kCityField, kPostalCodeField, kPlaceAreaLength, image))
    return CheckResult<EntryCheck>::Refuse({"City-PostalCode too long", true});

  for (size_t i = 0; i < kPhoneFields.size(); ++i) {
    int field = kPhoneFields[i];
    auto phone = PackPhone(entry, fields, field);
    if (!phone)
      return CheckResult<EntryCheck>::Refuse({fields[field].caption + " len <> 10", true});
    image += phone->bytes;
    packed.numbers[i] = std::move(phone->number);
  }
  for (int field : kPhoneFields) FormatPhone(entry, fields, field);
  entry[kOwnKeyField] = entry[kKeyField];

  if (!AppendTextArea(entry, kFirstAssociatedKeyField, kMiscField, kReferencesAreaLength, image))
    return CheckResult<EntryCheck>::Refuse({"A.KEYs and MISC too long", true});
  return CheckResult<EntryCheck>::Pass();
}

}  // namespace phonedb
