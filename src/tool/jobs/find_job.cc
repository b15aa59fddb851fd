#include "tool/jobs/find_job.h"

#include <array>
#include <string_view>

#include "entry/entry_image.h"
#include "entry/entry_operations.h"
#include "entry/stored_entries.h"
#include "entry/text_rules.h"
#include "entry/word_match.h"
#include "platform/form_text.h"
#include "store/record_walk.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/export_format.h"

namespace phonedb {

namespace {

constexpr size_t kNameColumn = 30;
constexpr size_t kPhoneColumn = 12;

// The text filled with blanks to `width` characters (UTF-8 characters counted).
std::string Padded(const std::string& text, size_t width) {
  size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count >= width ? text : text + std::string(width - count, ' ');
}

std::string FirstGiven(const EntryTexts& texts, std::initializer_list<int> fields) {
  for (int field : fields) {
    if (!texts[static_cast<size_t>(field)].empty()) return texts[static_cast<size_t>(field)];
  }
  return "";
}

std::string_view Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The values find searches, taken from a stored record as views, as the entry read from it
// holds them (blanks around them trimmed): the key, the names, the street name, the places,
// the associated keys and the remark, and the telephone numbers' digits.
class StoredValues {
 public:
  explicit StoredValues(const FieldTable& fields) : fields_(fields) {}

  void Take(std::string_view key, std::string_view record) {
    texts.clear();
    phoneDigits.clear();
    texts.push_back(Trimmed(key));
    Split(record.substr(kNamesAreaOffset, kNamesAreaLength), kLastNameField, kThirdNameField);
    texts.push_back(Trimmed(record.substr(kStreetNameOffset, kStreetNameLength)
                                .substr(0, static_cast<size_t>(fields_[kStreetNameField].width))));
    Split(record.substr(kPlaceAreaOffset, kPlaceAreaLength), kCityField, kPostalCodeField);
    for (size_t i = 0; i < kPhoneAreaOffsets.size(); ++i) {
      numbers_[i] = PhoneAreaNumber(
          record.substr(static_cast<size_t>(kPhoneAreaOffsets[i]), kPhoneAreaLength));
      phoneDigits.push_back(numbers_[i]);
    }
    Split(record.substr(kReferencesAreaOffset, kReferencesAreaLength), kFirstAssociatedKeyField,
          kMiscField);
  }

  std::vector<std::string_view> texts;
  std::vector<std::string_view> phoneDigits;

 private:
  // A text area's fields, each as the entry's field holds it: cut to the field's width.
  void Split(std::string_view area, int first, int last) {
    size_t scan = 0;
    for (int field = first; field <= last; ++field) {
      size_t end = scan < area.size() ? area.find('\0', scan) : std::string_view::npos;
      if (end == std::string_view::npos) {
        texts.emplace_back();
        scan = area.size();
        continue;
      }
      texts.push_back(Trimmed(
          area.substr(scan, end - scan).substr(0, static_cast<size_t>(fields_[field].width))));
      scan = end + 1;
    }
  }

  const FieldTable& fields_;
  std::array<std::string, 4> numbers_;
};

}  // namespace

std::string FoundLine(const FieldTable& fields, const EntryFields& entry) {
  EntryTexts texts = TextsOfEntry(entry, fields);
  std::string key = Padded(texts[kKeyField], kEntryKeyLength);
  std::string phone =
      FirstGiven(texts, {kPhoneFields[0], kPhoneFields[1], kPhoneFields[2], kPhoneFields[3]});
  std::string place = FirstGiven(
      texts, {kCityField, kPostOfficeCityField, kMetroAreaField, kProvinceField, kCountryField});
  std::string line = key + "  " + Padded(FullName(texts), kNameColumn) + "  " +
                     Padded(phone, kPhoneColumn) + "  " + place;
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

int RunFind(EntrySession& session, const ToolRequest& request, std::ostream& out,
            std::ostream& err) {
  // One pass over the stored records, matched as they lie in the file: an entry is decoded
  // only when it holds every word, to be shown.
  long found = 0;
  WordMatcher matcher(request.words);
  StoredValues values(session.fields);
  StoreStatus status = StoreStatus::kOk;
  if (session.store.TableDefined(session.config.tableNumber) == StoreStatus::kOk) {
    EntryFields entry = BlankEntry(session.fields);
    status = WalkRecords(session.store, session.config.tableNumber,
                         [&](std::string_view key, std::string_view record) {
                           values.Take(key, record);
                           if (!matcher.HoldsEveryWord(values.texts, values.phoneDigits)) {
                             return true;
                           }
                           ++found;
                           entry[kKeyField].assign(key);
                           entry[kOwnKeyField].assign(key);
                           UnpackEntry(entry, session.fields, record.substr(0, kEntryImageLength));
                           out << (request.longListing ? ListingText(session.fields, entry)
                                                       : FoundLine(session.fields, entry) + "\n");
                           return true;
                         });
    if (IsRefusal(status)) status = StoreStatus::kOk;
  }
  if (status != StoreStatus::kOk) {
    err << kToolMessagePrefix << "the store cannot be read (status " << status
        << "): run phonedb-tool check\n";
    return kToolProblems;
  }
  if (found == 0) {
    err << kToolMessagePrefix << "no entry holds every word given\n";
    return kToolProblems;
  }
  return kToolSuccess;
}

int RunShow(EntrySession& session, const ToolRequest& request, std::ostream& out,
            std::ostream& err) {
  const std::string key = EntryKey(Utf8ToFormText(request.key, false).bytes);
  EntryFields entry = BlankEntry(session.fields);
  StoreStatus status = session.store.TableDefined(session.config.tableNumber) == StoreStatus::kOk
                           ? FetchEntry(session, entry, ReadMode::kByKey, key)
                           : StoreStatus::kNotFound;
  if (status != StoreStatus::kOk) {
    err << kToolMessagePrefix
        << (IsRefusal(status)
                ? "no entry has the key " + request.key
                : "the store cannot be read (status " + std::to_string(StatusNumber(status)) +
                      "): run phonedb-tool check")
        << "\n";
    return kToolProblems;
  }
  entry[kKeyField] = key;
  out << ListingText(session.fields, entry);
  return kToolSuccess;
}

}  // namespace phonedb
