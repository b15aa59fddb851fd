// Feeds arbitrary bytes to the entry image readers as a stored record. Whatever the bytes, the
// readers stay inside them and give every field its width; the telephone areas read as ten
// digits or no number; and when the write's packing accepts what was read, packing is stable:
// what it packs reads back to fields that pack to the same image again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "entry/configuration.h"
#include "entry/configuration_table.h"
#include "entry/entry_image.h"
#include "entry/pack_entry.h"
#include "phoneindex/index_file.h"

namespace {

using namespace phonedb;

const FieldTable& Fields() {
  static const FieldTable fields = [] {
    AppConfig config;
    FieldTable table;
    if (!LoadConfiguration(ShippedConfigurationItems(), config, table).Passed()) abort();
    return table;
  }();
  return fields;
}

void Require(bool condition) {
  if (!condition) abort();
}

EntryFields Unpacked(const std::string& image) {
  EntryFields entry = BlankEntry(Fields());
  entry[kKeyField] = EntryKey("FUZZ");
  UnpackEntry(entry, Fields(), image);
  for (int field = 0; field < static_cast<int>(entry.values.size()); ++field) {
    if (field != kKeyField && field != kOwnKeyField) {
      Require(entry[field].size() == static_cast<size_t>(Fields()[field].width));
    }
  }
  return entry;
}

bool SameReadFields(const EntryFields& a, const EntryFields& b) {
  for (int field = 1; field < static_cast<int>(a.values.size()); ++field) {
    if (field != kOwnKeyField && a[field] != b[field]) return false;
  }
  return true;
}

// The date bytes of `image` (zero bytes past its end), which the packing leaves to the stamp.
std::string DateBytes(const std::string& image) {
  std::string whole = image.substr(0, kEntryImageLength);
  whole.resize(kEntryImageLength, '\0');
  return whole.substr(kWeekdayOffset, kDateBytesLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  for (const std::string& number : ImagePhoneNumbers(image)) {
    Require(number.empty() || IsIndexNumber(number));
  }
  EntryFields read = Unpacked(image);

  PackedEntry first;
  if (!PackEntry(read, Fields(), first).Passed()) return 0;  // refused: nothing to compare
  Require(first.image.size() + kDateBytesLength == static_cast<size_t>(kEntryImageLength));
  std::array<std::string, 4> stored = ImagePhoneNumbers(first.image);
  for (size_t i = 0; i < stored.size(); ++i) {
    // The numbers the index is given are those the image holds, but for the one that packs to
    // five blanks.
    const std::string& given = first.numbers[i];
    bool none = given == std::string(10, ' ') || given == "3232323232";
    Require(none ? stored[i].empty() : stored[i] == given);
  }

  const std::string date = DateBytes(image);
  EntryFields again = Unpacked(first.image + date);
  PackedEntry second;
  Require(PackEntry(again, Fields(), second).Passed());
  Require(second.image == first.image && second.numbers == first.numbers);
  Require(SameReadFields(Unpacked(second.image + date), again));
  return 0;
}
