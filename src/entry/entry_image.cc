#include "entry/entry_image.h"

#include "entry/text_rules.h"

namespace phonedb {

namespace {

constexpr bool WrittenFormsAreFieldWide() {
  for (const StreetType& row : StreetTypeTable) {
    if (row.writtenForm.size() != 20 || row.abbreviation.empty()) return false;
  }
  return true;
}
static_assert(WrittenFormsAreFieldWide());

constexpr bool NamesAreFieldWide() {
  for (size_t i = 1; i < DayNames.size(); ++i) {
    if (DayNames[i].size() != 9) return false;
  }
  for (size_t i = 1; i < MonthNames.size(); ++i) {
    if (MonthNames[i].size() != 9) return false;
  }
  return true;
}
static_assert(NamesAreFieldWide());

// The areas follow one another without gaps and end where the image ends.
static_assert(kNamesAreaOffset + kNamesAreaLength == kBuildingAreaOffset);
static_assert(kBuildingAreaOffset + kBuildingAreaLength == kStreetNameOffset);
static_assert(kStreetNameOffset + kStreetNameLength == kStreetTypeOffset);
static_assert(kStreetTypeOffset + 1 == kApartmentAreaOffset);
static_assert(kApartmentAreaOffset + kApartmentAreaLength == kPlaceAreaOffset);
static_assert(kPlaceAreaOffset + kPlaceAreaLength == kPhoneAreaOffsets[0]);
static_assert(kPhoneAreaOffsets[3] + kPhoneAreaLength == kReferencesAreaOffset);
static_assert(kReferencesAreaOffset + kReferencesAreaLength == kWeekdayOffset);
static_assert(kWeekdayOffset + kDateBytesLength == kEntryImageLength);

int ByteValue(char byte) {
  return static_cast<unsigned char>(byte);
}

// Two decimal digits per byte; nothing when a byte is above 99.
std::optional<std::string> DigitPairs(std::string_view bytes) {
  std::string digits;
  for (char byte : bytes) {
    int value = ByteValue(byte);
    if (value > 99) return std::nullopt;
    digits.push_back(static_cast<char>('0' + value / 10));
    digits.push_back(static_cast<char>('0' + value % 10));
  }
  return digits;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// A name table entry by code, blanks for the empty entry and for codes past the table.
template <size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, int code, int width) {
  std::string_view name = code < static_cast<int>(N) ? names[code] : std::string_view();
  return FitToWidth(name, width);
}

// "ddd-ddd-dddd" at the field's width into `value`; blanks for no number.
void PutDisplayForm(std::string& value, std::string_view number, int width) {
  if (number.empty()) {
    FitInto(value, "", width);
    return;
  }
  char digits[10];
  for (size_t i = 0; i < sizeof digits; ++i) digits[i] = i < number.size() ? number[i] : ' ';
  const char shown[12] = {digits[0], digits[1], digits[2], '-',       digits[3], digits[4],
                          digits[5], '-',       digits[6], digits[7], digits[8], digits[9]};
  FitInto(value, std::string_view(shown, sizeof shown), width);
}

void UnpackDate(EntryFields& entry, const FieldTable& fields, std::string_view image) {
  entry[kWeekdayField] =
      NameOf(DayNames, ByteValue(image[kWeekdayOffset]), fields[kWeekdayField].width);
  entry[kMonthField] =
      NameOf(MonthNames, ByteValue(image[kMonthOffset]), fields[kMonthField].width);
  int day = ByteValue(image[kDayOffset]);
  entry[kDayField] = FitToWidth(day > 99 ? "" : std::to_string(day), fields[kDayField].width);
  int century = ByteValue(image[kCenturyOffset]);
  int year = ByteValue(image[kYearInCenturyOffset]);
  std::string yearText;
  if (century <= 99 && year <= 99) {
    yearText = std::to_string(century) + static_cast<char>('0' + year / 10) +
               static_cast<char>('0' + year % 10);
  }
  entry[kYearField] = FitToWidth(yearText, fields[kYearField].width);
}

}  // namespace

std::string EntryKey(std::string_view value) {
  return UpperCased(FitToWidth(value, kEntryKeyLength));
}

std::string NullKey() {
  return std::string(kEntryKeyLength, '\0');
}

std::optional<std::string> PackTextArea(const EntryFields& entry, int first, int last, int length) {
  std::string area;
  if (!AppendTextArea(entry, first, last, length, area)) return std::nullopt;
  return area;
}

bool AppendTextArea(const EntryFields& entry, int first, int last, int length, std::string& image) {
  const size_t start = image.size();
  for (int field = first; field <= last; ++field) {
    image.append(BlankTrimmed(entry[field]));
    image.push_back('\0');
    if (image.size() - start > static_cast<size_t>(length)) {
      image.resize(start);
      return false;
    }
  }
  image.resize(start + static_cast<size_t>(length), ' ');
  return true;
}

void SplitTextArea(EntryFields& entry, const FieldTable& fields, std::string_view area, int first,
                   int last) {
  size_t scan = 0;
  for (int field = first; field <= last; ++field) {
    size_t end = scan < area.size() ? area.find('\0', scan) : std::string_view::npos;
    if (end == std::string_view::npos) {
      entry[field] = FitToWidth("", fields[field].width);
      scan = area.size();
      continue;
    }
    entry[field] = FitToWidth(area.substr(scan, end - scan), fields[field].width);
    scan = end + 1;
  }
}

std::string PackDigitArea(EntryFields& entry, const FieldTable& fields, int field, int length) {
  NormalizedNumber number = NormalizePhoneNumber(entry[field]);
  size_t areaLength = static_cast<size_t>(length);
  if (number.bytes.size() > areaLength) {
    size_t dropped = number.bytes.size() - areaLength;
    number.bytes.erase(0, dropped);
    number.digits.erase(0, 2 * dropped);
  }
  FitInto(entry[field], WithoutLeadingZeros(number.digits), fields[field].width);
  number.bytes.insert(0, areaLength - number.bytes.size(), '\0');
  return std::move(number.bytes);
}

void UnpackDigitArea(EntryFields& entry, const FieldTable& fields, std::string_view area,
                     int field) {
  int width = fields[field].width;
  std::optional<std::string> digits = DigitPairs(area);
  std::string value(digits ? WithoutLeadingZeros(*digits) : std::string_view());
  if (value.size() > static_cast<size_t>(width)) value.clear();
  entry[field] = FitToWidth(value, width);
}

int PackStreetType(std::string_view value) {
  for (int code = 0; code < static_cast<int>(StreetTypeTable.size()); ++code) {
    std::string_view abbreviation = StreetTypeTable[code].abbreviation;
    if (value.size() < abbreviation.size()) continue;
    bool matches = true;
    for (size_t i = 0; i < abbreviation.size() && matches; ++i) {
      matches = UpperCase(value[i]) == abbreviation[i];
    }
    if (matches) return code;
  }
  return kNoStreetType;
}

std::string UnpackStreetType(int code) {
  if (code < 0 || code >= static_cast<int>(StreetTypeTable.size())) {
    return std::string(StreetTypeTable[0].writtenForm.size(), ' ');
  }
  return std::string(StreetTypeTable[code].writtenForm);
}

std::optional<PackedPhone> PackPhone(EntryFields& entry, const FieldTable& fields, int field) {
  NormalizedNumber number = NormalizePhoneNumber(entry[field]);
  PackedPhone packed;
  if (number.digits.empty()) {
    packed.bytes = std::string(kPhoneAreaLength, ' ');
    packed.number = std::string(10, ' ');
  } else if (number.digits.size() == 10) {
    packed.bytes = number.bytes;
    packed.number = number.digits;
  } else {
    return std::nullopt;
  }
  FitInto(entry[field], packed.number, fields[field].width);
  return packed;
}

void FormatPhone(EntryFields& entry, const FieldTable& fields, int field) {
  std::string_view number = std::string_view(entry[field]).substr(0, 10);
  bool blank = number.find_first_not_of(' ') == std::string_view::npos;
  PutDisplayForm(entry[field], blank ? "" : number, fields[field].width);
}

std::string PhoneAreaNumber(std::string_view area) {
  if (area.size() != static_cast<size_t>(kPhoneAreaLength)) return "";
  if (area.find_first_not_of(' ') == std::string_view::npos) return "";
  return DigitPairs(area).value_or("");
}

int64_t PhoneAreaValue(std::string_view area) {
  if (area.size() != static_cast<size_t>(kPhoneAreaLength)) return -1;
  int64_t value = 0;
  bool blank = true;
  for (char byte : area) {
    int pair = ByteValue(byte);
    if (pair > 99) return -1;
    blank = blank && byte == ' ';
    value = value * 100 + pair;
  }
  return blank ? -1 : value;
}

std::array<std::string, 4> ImagePhoneNumbers(std::string_view image) {
  std::array<std::string, 4> numbers;
  for (size_t i = 0; i < numbers.size(); ++i) {
    size_t offset = static_cast<size_t>(kPhoneAreaOffsets[i]);
    if (offset < image.size()) numbers[i] = PhoneAreaNumber(image.substr(offset, kPhoneAreaLength));
  }
  return numbers;
}

void UnpackPhone(EntryFields& entry, const FieldTable& fields, std::string_view area, int field) {
  PutDisplayForm(entry[field], PhoneAreaNumber(area), fields[field].width);
}

void UnpackEntry(EntryFields& entry, const FieldTable& fields, std::string_view image) {
  std::string bytes(image.substr(0, kEntryImageLength));
  bytes.resize(kEntryImageLength, '\0');
  std::string_view all(bytes);
  SplitTextArea(entry, fields, all.substr(kNamesAreaOffset, kNamesAreaLength), kLastNameField,
                kThirdNameField);
  UnpackDigitArea(entry, fields, all.substr(kBuildingAreaOffset, kBuildingAreaLength),
                  kBuildingField);
  entry[kStreetNameField] =
      FitToWidth(all.substr(kStreetNameOffset, kStreetNameLength), fields[kStreetNameField].width);
  entry[kStreetTypeField] = FitToWidth(UnpackStreetType(ByteValue(all[kStreetTypeOffset])),
                                       fields[kStreetTypeField].width);
  UnpackDigitArea(entry, fields, all.substr(kApartmentAreaOffset, kApartmentAreaLength),
                  kApartmentField);
  SplitTextArea(entry, fields, all.substr(kPlaceAreaOffset, kPlaceAreaLength), kCityField,
                kPostalCodeField);
  for (size_t i = 0; i < kPhoneFields.size(); ++i) {
    UnpackPhone(entry, fields, all.substr(kPhoneAreaOffsets[i], kPhoneAreaLength), kPhoneFields[i]);
  }
  SplitTextArea(entry, fields, all.substr(kReferencesAreaOffset, kReferencesAreaLength),
                kFirstAssociatedKeyField, kMiscField);
  UnpackDate(entry, fields, all);
}

}  // namespace phonedb
