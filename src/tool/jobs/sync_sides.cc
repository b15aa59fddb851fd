#include "tool/jobs/sync_sides.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "entry/entry_image.h"
#include "entry/entry_operations.h"
#include "entry/pack_entry.h"
#include "entry/text_rules.h"
#include "platform/replace_file.h"
#include "store/record_walk.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/sync_cards.h"
#include "tool/jobs/sync_state.h"

namespace phonedb {

namespace {

std::string FirstNumber(const EntryTexts& texts) {
  for (int field : kPhoneFields) {
    std::string digits = Digits(texts[static_cast<size_t>(field)]);
    if (!digits.empty()) return digits.size() == 9 ? "0" + digits : digits;
  }
  return "";
}

std::string Folded(const std::string& text) {
  return UpperCased(TrimBlanks(text));
}

}  // namespace

StoreStatus ReadStoredSide(EntrySession& session, StoredSide& side) {
  side.clear();
  const int table = session.config.tableNumber;
  if (session.store.TableDefined(table) != StoreStatus::kOk) return StoreStatus::kOk;
  return WalkRecords(session.store, table, [&](std::string_view key, std::string_view record) {
    const std::string stored(key);
    StoredEntry entry{BlankEntry(session.fields), std::string(record.substr(0, kEntryImageLength)),
                      ""};
    TakeStoredEntry(session.fields, entry.entry, stored, std::string(record));
    entry.entry[kKeyField] = stored;
    entry.hash = SyncHash(entry.image);
    side.emplace(stored, std::move(entry));
    return true;
  });
}

bool ReadStoredEntry(EntrySession& session, const std::string& key, StoredEntry& stored) {
  std::string record;
  if (session.store.ReadRecordInto(session.config.tableNumber, key, record) != StoreStatus::kOk) {
    return false;
  }
  stored.entry = BlankEntry(session.fields);
  TakeStoredEntry(session.fields, stored.entry, key, record);
  stored.entry[kKeyField] = key;
  stored.image = record.substr(0, kEntryImageLength);
  stored.hash = SyncHash(stored.image);
  return true;
}

std::string ReadVdirSide(const std::string& vdir, VdirSide& side) {
  side.clear();
  DIR* folder = ::opendir(vdir.c_str());
  if (folder == nullptr) return "cannot read the folder " + vdir + ": " + std::strerror(errno);
  std::vector<std::string> names;
  while (dirent* item = ::readdir(folder)) {
    std::string name = item->d_name;
    if (name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".vcf") == 0) {
      names.push_back(name);
    }
  }
  ::closedir(folder);
  for (const std::string& name : names) {
    std::string path = vdir + "/";
    path += name;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    CardFile file;
    std::string problem = ReadWholeFile(path, file.bytes);
    if (!problem.empty()) return problem;
    file.hash = SyncHash(file.bytes);
    side.emplace(name, std::move(file));
  }
  return "";
}

std::optional<VCard> CardOfFile(std::string_view bytes, std::vector<std::string>& problems) {
  VCardFile file = ReadVCards(bytes);
  for (const VCardError& error : file.errors) {
    problems.push_back("line " + std::to_string(error.line) + ": " + error.message);
  }
  if (!file.errors.empty()) return std::nullopt;
  if (file.cards.size() != 1) {
    problems.push_back(std::to_string(file.cards.size()) + " cards in one file");
    return std::nullopt;
  }
  return file.cards[0];
}

std::string UidOf(const VCard& card) {
  for (const VCardProperty& property : card.properties) {
    if (property.name == "UID") return UnescapeVCardText(property.value);
  }
  return "";
}

std::string CardFileName(std::string_view uid,
                         const std::function<bool(const std::string&)>& taken) {
  std::string stem;
  for (char c : uid) {
    const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
    stem += kept ? c : '_';
  }
  if (stem.empty()) stem = "card";
  std::string name = stem + ".vcf";
  for (int n = 2; taken(name); ++n) name = stem + "-" + std::to_string(n) + ".vcf";
  return name;
}

std::optional<std::string> ImageOfCard(const VCard& card, const std::string& key,
                                       const FieldTable& fields) {
  FittedEntry made = SyncFitCard(card, fields);
  made.entry[kKeyField] = key;
  PackedEntry packed;
  if (!PackEntry(made.entry, fields, packed).Passed()) return std::nullopt;
  return packed.image;
}

bool InStep(const StoredEntry& stored, const VCard& card, const FieldTable& fields) {
  std::optional<std::string> image = ImageOfCard(card, stored.entry[kKeyField], fields);
  return image && stored.image.compare(0, image->size(), *image) == 0;
}

std::string OwnUidOf(const StoredEntry& stored, const FieldTable& fields) {
  return UidOf(SyncCardOfEntry(stored.entry, fields));
}

std::string NameMatchOf(const EntryTexts& texts) {
  return Folded(texts[kLastNameField]) + "|" + Folded(texts[kFirstNameField]) + "|" +
         FirstNumber(texts);
}

}  // namespace phonedb
