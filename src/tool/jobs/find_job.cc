#include "tool/jobs/find_job.h"

#include "entry/entry_image.h"
#include "entry/entry_operations.h"
#include "entry/stored_entries.h"
#include "entry/text_rules.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/export_format.h"
#include "tool/formats/form_text.h"
#include "tool/jobs/word_match.h"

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

SearchableEntry Searchable(const EntryFields& entry) {
  SearchableEntry searchable;
  for (int field = kKeyField; field <= kMiscField; ++field) {
    if (field == kBuildingField || field == kStreetTypeField || field == kApartmentField ||
        field == kOwnKeyField) {
      continue;
    }
    if (field >= kPhoneFields.front() && field <= kPhoneFields.back()) {
      searchable.phoneDigits.push_back(NormalizePhoneNumber(entry[field]).digits);
    } else {
      searchable.texts.push_back(TrimBlanks(entry[field]));
    }
  }
  return searchable;
}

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
  long found = 0;
  StoredWalkEnd walk = VisitStoredEntries(session, [&](const EntryFields& entry) {
    if (!HoldsEveryWord(Searchable(entry), request.words)) return true;
    ++found;
    out << (request.longListing ? ListingText(session.fields, entry)
                                : FoundLine(session.fields, entry) + "\n");
    return true;
  });
  if (walk.status != StoreStatus::kOk) {
    err << kToolMessagePrefix << "the store cannot be read (status " << walk.status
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
