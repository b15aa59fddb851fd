// The entry image: the packed 383-byte form in which an entry is stored, and the key it is
// stored under. Every routine here converts between `EntryFields` and byte strings; none shows
// anything, touches a file or calls the store.
//
// Image layout (offsets from 0; the store's 393-byte record holds the image in its first 383
// bytes and zero bytes after it):
//
//   offset length  area              fields   encoding
//        0     44  names             1-4      text area
//       44      4  building number   5        digit area
//       48     30  street name       6        trimmed text, blank-filled to 30 bytes
//       78      1  street type       7        code 0..9 into StreetTypeTable, 10 = none
//       79      3  apartment         8        digit area
//       82    116  places            9-14     text area
//      198      5  telephone 1       15       telephone area
//      203      5  telephone 2       16       telephone area
//      208      5  telephone 3       17       telephone area
//      213      5  fax               18       telephone area
//      218    160  references        20-29    text area
//      378      1  weekday           30       1..7, 1 = Sunday
//      379      1  month             31       1..12
//      380      1  day               32       1..31
//      381      1  century           33       the year's first two digits (19 for 1995)
//      382      1  year in century   33       the year's last two digits (95 for 1995)
//
// Text area: per field, in field order, the value without leading and trailing blanks and one
// zero byte after it; blanks fill the rest of the area. Digit area: the bytes of
// NormalizePhoneNumber right-aligned, zero bytes in front. Telephone area: five blanks for no
// number, otherwise ten digits as five digit-pair bytes (0..99), area code first.
// Fields 0 (the key) and 19 (this record's key) have no place in the image.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "entry/configuration.h"

namespace phonedb {

// The 383 bytes above, held as a byte string.
using EntryImage = std::string;

inline constexpr int kEntryImageLength = 383;
inline constexpr int kEntryKeyLength = 10;
// Ten zero bytes: sorts before every key that can be typed.
inline constexpr std::string_view kNullKey{"\0\0\0\0\0\0\0\0\0\0", kEntryKeyLength};

inline constexpr int kNamesAreaOffset = 0;
inline constexpr int kNamesAreaLength = 44;
inline constexpr int kBuildingAreaOffset = 44;
inline constexpr int kBuildingAreaLength = 4;
inline constexpr int kStreetNameOffset = 48;
inline constexpr int kStreetNameLength = 30;
inline constexpr int kStreetTypeOffset = 78;
inline constexpr int kApartmentAreaOffset = 79;
inline constexpr int kApartmentAreaLength = 3;
inline constexpr int kPlaceAreaOffset = 82;
inline constexpr int kPlaceAreaLength = 116;
inline constexpr std::array<int, 4> kPhoneAreaOffsets = {198, 203, 208, 213};
inline constexpr int kPhoneAreaLength = 5;
inline constexpr int kReferencesAreaOffset = 218;
inline constexpr int kReferencesAreaLength = 160;
inline constexpr int kWeekdayOffset = 378;
inline constexpr int kMonthOffset = 379;
inline constexpr int kDayOffset = 380;
inline constexpr int kCenturyOffset = 381;
inline constexpr int kYearInCenturyOffset = 382;
inline constexpr int kDateBytesLength = 5;  // weekday, month, day, century, year in century

// Field numbers of the entry (the rows of the field table).
inline constexpr int kKeyField = 0;
inline constexpr int kLastNameField = 1;
inline constexpr int kFirstNameField = 2;
inline constexpr int kSecondNameField = 3;
inline constexpr int kThirdNameField = 4;
inline constexpr int kBuildingField = 5;
inline constexpr int kStreetNameField = 6;
inline constexpr int kStreetTypeField = 7;
inline constexpr int kApartmentField = 8;
inline constexpr int kCityField = 9;
inline constexpr int kPostOfficeCityField = 10;
inline constexpr int kMetroAreaField = 11;
inline constexpr int kProvinceField = 12;
inline constexpr int kCountryField = 13;
inline constexpr int kPostalCodeField = 14;
inline constexpr std::array<int, 4> kPhoneFields = {15, 16, 17, 18};  // lines 1 to 3, fax
inline constexpr int kFaxField = kPhoneFields[3];
inline constexpr int kOwnKeyField = 19;
inline constexpr int kFirstAssociatedKeyField = 20;
inline constexpr int kLastAssociatedKeyField = 28;
inline constexpr int kMiscField = 29;
inline constexpr int kWeekdayField = 30;
inline constexpr int kMonthField = 31;
inline constexpr int kDayField = 32;
inline constexpr int kYearField = 33;

// One row of the street-type table: the abbreviation a value must begin with, and the text
// shown for it (exactly 20 characters, the width of field 7).
struct StreetType {
  std::string_view abbreviation;
  std::string_view writtenForm;
};

// Codes 0 to 9; code 10 (the row count) means no street type. No abbreviation begins another
// one, so at most one row matches a value.
inline constexpr std::array<StreetType, 10> StreetTypeTable = {{
    {"ST", "ST.                 "},
    {"AVE", "Ave.                "},
    {"RD", "RD.                 "},
    {"L", "Lane                "},
    {"B", "Blvd.               "},
    {"CR", "Cresc.              "},
    {"CIRC", "Circ.               "},
    {"PL", "PL.                 "},
    {"TERR", "Terr.               "},
    {"D", "Drive               "},
}};
inline constexpr int kNoStreetType = 10;

// Weekday names 1 = Sunday to 7 = Saturday and month names 1 to 12, each 9 characters (the
// width of fields 30 and 31); index 0 is the empty text.
inline constexpr std::array<std::string_view, 8> DayNames = {
    "", "Sunday   ", "Monday   ", "Tuesday  ", "Wednesday", "Thursday ", "Friday   ", "Saturday "};
inline constexpr std::array<std::string_view, 13> MonthNames = {
    "",          "January  ", "February ", "March    ", "April    ", "May      ", "June     ",
    "July     ", "August   ", "September", "October  ", "November ", "December "};

// The 10-byte key of a KEY field value: letters a to z in upper case, nothing else changed;
// a value of another length is cut or blank-filled to 10.
std::string EntryKey(std::string_view value);

// Ten zero bytes: no typed key equals it and it sorts before every key that can be typed.
std::string NullKey();

// The text area of fields `first` to `last`: each value trimmed of blanks and followed by a
// zero byte, blanks up to `length`. Answers nothing when the joined values with their
// terminators need more than `length` bytes (exactly `length` fits). The fields are read only.
std::optional<std::string> PackTextArea(const EntryFields& entry, int first, int last, int length);

// PackTextArea appended to `image`: false, with `image` as it was, when the values do not fit.
bool AppendTextArea(const EntryFields& entry, int first, int last, int length, std::string& image);

// Sets fields `first` to `last` from a text area: the bytes up to each zero byte, filled with
// blanks to the field's width. A field for which no terminator is left becomes blanks; a value
// longer than its field (never written so) is cut to the field's width. Bytes after the last
// field's terminator are ignored.
void SplitTextArea(EntryFields& entry, const FieldTable& fields, std::string_view area, int first,
                   int last);

// The digit area of field 5 (4 bytes) or 8 (3 bytes): the field's digits as digit-pair bytes,
// right-aligned behind zero bytes. Sets the field to its digits without leading zeros, blank
// filled (blanks when there are none, or only zeros). Digits that do not fit the area (only
// possible with fields wider than the shipped ones) are dropped from the front, so the field
// shows what is stored.
std::string PackDigitArea(EntryFields& entry, const FieldTable& fields, int field, int length);

// Sets field 5 or 8 from its digit area: two digits per byte, leading zeros dropped, blank
// filled. An area that the packing cannot produce (a byte above 99, or more digits than the
// field is wide) reads as blanks.
void UnpackDigitArea(EntryFields& entry, const FieldTable& fields, std::string_view area,
                     int field);

// The street-type code of a field 7 value: the first row whose abbreviation the value begins
// with (compared in upper case), or 10 when none does. "Avenue" gives 1, "Bay" 4, "Road" 10;
// a value with leading blanks matches nothing.
int PackStreetType(std::string_view value);

// The 20-character text of a street-type code: the row's written form for 0 to 9, blanks for
// any other code.
std::string UnpackStreetType(int code);

// A telephone field packed: `bytes` is the 5-byte area and `number` its ten digits, or ten
// blanks when the field holds no digit (the form the phone-number index takes).
struct PackedPhone {
  std::string bytes;
  std::string number;
};

// Packs telephone field 15 to 18. A value without digits gives five blanks; a value whose
// digits (a "0" put in front of an odd count) are not exactly ten answers nothing and leaves
// the field alone. On success the field becomes its ten digits (or blanks) filled with blanks
// to the field's width, so the form keeps its fixed widths until FormatPhone runs.
std::optional<PackedPhone> PackPhone(EntryFields& entry, const FieldTable& fields, int field);

// Puts telephone field 15 to 18, holding the ten digits PackPhone left (or blanks), into its
// display form "ddd-ddd-dddd" filled with blanks to the field's width; a blank field stays
// blank.
void FormatPhone(EntryFields& entry, const FieldTable& fields, int field);

// The number a telephone area stands for: ten digits, or the empty text when the area holds
// no number (five blanks, which is also what five digit pairs 32 look like) or cannot have been
// packed (a byte above 99).
std::string PhoneAreaNumber(std::string_view area);
// The same number as an integer, its ten digits read as decimal; -1 where PhoneAreaNumber
// gives the empty text.
int64_t PhoneAreaValue(std::string_view area);

// The numbers of an image's four telephone areas (lines 1 to 3, then fax), each as
// PhoneAreaNumber gives it; an image too short for an area gives the empty text for it.
std::array<std::string, 4> ImagePhoneNumbers(std::string_view image);

// Sets telephone field 15 to 18 from its 5-byte area, in display form; no number gives blanks.
void UnpackPhone(EntryFields& entry, const FieldTable& fields, std::string_view area, int field);

// Sets fields 1 to 18 and 20 to 33 from an image; fields 0 and 19 stay. The date fields show
// the weekday and month names, the day without a leading zero and the four-digit year; codes
// that the write never stores (a weekday above 7, a month above 12, a day, century or year byte
// above 99) show blanks. An image shorter than 383 bytes reads as if zero bytes followed it.
void UnpackEntry(EntryFields& entry, const FieldTable& fields, std::string_view image);

}  // namespace phonedb
