#include "record/write_entry.h"

#include <array>

#include "core/text_rules.h"
#include "form/entry_form.h"
#include "record/entry_date.h"
#include "record/entry_image.h"
#include "record/entry_operations.h"

namespace phonedb {

namespace {

bool IsBlank(const std::string& value) {
  return value.find_first_not_of(' ') == std::string::npos;
}

// A check's message on the status line, then the bell; the form is redrawn where the check
// says so, and the cursor goes back to the editor cursor.
void ShowCheck(Program& program, const std::string& text, bool redraw) {
  ClearStatusLine(program);
  program.console.Write(text);
  program.console.Bell();
  if (redraw) ShowAllFields(program);
  ReturnToEditorCursor(program);
}

StoreStatus Refuse(Program& program, const std::string& text, bool redraw) {
  ShowCheck(program, text, redraw);
  return 1;
}

// The packed entry without its date bytes, and the ten-character form of each telephone
// field (ten digits, or ten blanks for none) as the index takes them.
struct PackedEntry {
  std::string image;
  std::array<std::string, 4> numbers;
};

// Packs the areas in image order; answers 1 after the first check that refuses.
StoreStatus PackEntry(Program& program, PackedEntry& packed) {
  EntryFields& entry = program.entry;
  const FieldTable& fields = program.fields;
  std::string& image = packed.image;

  auto names = PackTextArea(entry, kLastNameField, kThirdNameField, kNamesAreaLength);
  if (!names) return Refuse(program, "First 4 items too long", false);
  image += *names;
  image += PackDigitArea(entry, fields, kBuildingField, kBuildingAreaLength);

  std::string street = TrimBlanks(entry[kStreetNameField]);
  if (street.size() > kStreetNameLength) return Refuse(program, "Street length > 30", true);
  image += FitToWidth(street, kStreetNameLength);
  int streetType = PackStreetType(entry[kStreetTypeField]);
  image += static_cast<char>(streetType);
  if (streetType == kNoStreetType && !IsBlank(entry[kStreetTypeField])) {
    ShowCheck(program, "St. 2nd Name not writing", true);
  }
  image += PackDigitArea(entry, fields, kApartmentField, kApartmentAreaLength);

  auto places = PackTextArea(entry, kCityField, kPostalCodeField, kPlaceAreaLength);
  if (!places) return Refuse(program, "City-PostalCode too long", true);
  image += *places;

  for (size_t i = 0; i < kPhoneFields.size(); ++i) {
    int field = kPhoneFields[i];
    auto phone = PackPhone(entry, fields, field);
    if (!phone) return Refuse(program, fields[field].caption + " len <> 10", true);
    image += phone->bytes;
    packed.numbers[i] = phone->number;
  }
  for (int field : kPhoneFields) FormatPhone(entry, fields, field);
  entry[kOwnKeyField] = entry[kKeyField];

  auto references =
      PackTextArea(entry, kFirstAssociatedKeyField, kMiscField, kReferencesAreaLength);
  if (!references) return Refuse(program, "A.KEYs and MISC too long", true);
  image += *references;
  return 0;
}

}  // namespace

StoreStatus WriteEntry(Program& program) {
  EntryFields& entry = program.entry;
  entry[kKeyField] = EntryKey(entry[kKeyField]);
  ShowKey(program);
  const std::string key = entry[kKeyField];
  const bool existed = LookUpEntry(program) == 0;
  const std::string oldImage =
      existed ? program.store.ExtractString(RecordStore::recordAreaAddress, kEntryImageLength)
              : std::string();
  program.index.lastLookupNumber.clear();

  PackedEntry packed;
  if (PackEntry(program, packed) != 0) return 1;

  if (existed) program.index.RemoveEntryNumbers(key, ImagePhoneNumbers(oldImage));
  program.index.AddEntryNumbers(key, packed.numbers);
  std::string record = packed.image + StampEntryDate(entry, program.fields, program.clock);
  // The record's bytes after the image are only ever zero.
  record.resize(static_cast<size_t>(program.config.recordLength), '\0');
  program.store.InsertString(record, RecordStore::recordAreaAddress);
  StoreStatus status = program.store.WriteRecord(program.config.tableNumber, key);
  if (status != 0) {
    // Nothing was stored: give the index back the numbers it held, so it names only what
    // the store holds.
    program.index.RemoveEntryNumbers(key, packed.numbers);
    if (existed) program.index.AddEntryNumbers(key, ImagePhoneNumbers(oldImage));
  }
  ShowAllFields(program);
  return status;
}

}  // namespace phonedb
