// import-keys.txt, beside the store: which key each card of an earlier import went to, so
// that importing the same file again updates those entries instead of adding them twice.
// Only cards that bring no key of their own are in it.
//
//   bytes       what
//   1 to 10     the key, exactly as stored (10 bytes, blanks included)
//   11          a blank
//   12 ...      "uid " and the card's UID, or "name " and its names and first number:
//               last|first|2nd|third|digits, the names in lower case (ASCII letters), the
//               digits those of the card's first telephone number
//   end         LF
//
// In the identity a backslash stands as "\\", a line feed as "\n" and a carriage return as
// "\r", so one line is one card. An identity is on one line only. The file is one or more
// runs of lines, each in key order, then by identity: written whole (a temporary file renamed
// over it) it is one run; an import that only adds lines, to a file every line of which reads
// as written, adds them at its end as a run of their own, until the file holds eight runs and
// the next such import writes it whole again. A stop while lines are added leaves the file
// with a first part of them (whole lines, but for a power cut that may leave part of one), as
// a first part of an import's mappings, of cards whose entries the undone import never
// stored. The file is absent while no card was imported without a key.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapped_file.h"
#include "platform/string_table.h"
#include "tool/formats/incoming_entry.h"

namespace phonedb {

inline constexpr const char* kImportKeysFile = "import-keys.txt";

// What identifies `incoming` from one import to the next: "uid " and its UID when it has
// one, otherwise "name " and its names and first number as above; empty when it has
// neither names nor a number.
std::string ImportIdentity(const IncomingEntry& incoming);

// The bytes of import-keys.txt at `path` in `text`, held with room for the lines an import
// adds; answers the empty text, or what failed in words.
std::string ReadImportKeys(const std::string& path, std::string& text);
// The bytes of the regular file import-keys.txt at `path` mapped in place (see mapped_file.h:
// the store's lock holds the file against other writers of this program, which only ever
// rename a new file over it or add lines at its end); answers the empty text, or what failed
// (a file that is not a regular one, or cannot be mapped: ReadImportKeys reads it instead).
std::string MapImportKeys(const std::string& path, MappedFile& mapped);

class ImportKeys {
 public:
  ImportKeys();
  ~ImportKeys();
  ImportKeys(ImportKeys&&) noexcept;
  ImportKeys& operator=(ImportKeys&&) noexcept;

  // The mappings of the file's `text`, which they are kept as views of (a file of many
  // mappings is read without a string of its own for each). Each line that is not one as
  // above is left out and described in `problems` ("line 3: no blank after the key"); an
  // identity on a second line is too ("line 7: the identity of line 2 again").
  static ImportKeys Parse(std::string text, std::vector<std::string>& problems);
  // The same over the bytes of a mapped file, which the mappings then view.
  static ImportKeys Parse(MappedFile mapped, std::vector<std::string>& problems);

  // The key an identity went to.
  std::optional<std::string> Find(const std::string& identity) const;
  void Set(const std::string& identity, const std::string& key);
  // Whether a Set since Parse changed what an identity goes to, and so the file's bytes.
  bool Changed() const { return changed_; }
  bool empty() const;
  // Every identity and its key, made afresh on each call.
  std::map<std::string, std::string> keys() const;
  // Whether a line read from the file maps an identity to `key`, whatever a Set did since: the
  // keys the file kept when the import began.
  bool FileKeeps(std::string_view key) const;
  // The key of every mapping, ascending (a key twice when two identities went to it); the
  // views hold until the next Set.
  std::vector<std::string_view> MappedKeys() const;

  // Whether the mappings of Set can go to the file by adding AppendedText at its end: every
  // line read is one as Text writes it (the last ended too), no Set replaced one, and the file
  // holds fewer than eight runs.
  bool Appendable() const;
  // The lines of Set, in key order, as they go at the end of the file.
  std::string AppendedText() const;
  // The file's bytes: the lines read, in one run, with those of Set merged in.
  std::string Text() const&;
  // The same, made in the text read where it has room for the lines added (see
  // ReadImportKeys), without a copy of the rest; what it leaves holds only the mappings of Set.
  std::string Text() &&;

 private:
  struct FileMappings;
  void ParseText(std::vector<std::string>& problems);
  std::unique_ptr<FileMappings> file_;  // the mappings read, with the text they are in
  // The mappings of Set: each identity by number, and the key it goes to by that number (a key
  // is short enough to need no allocation of its own).
  StringTable setIdentities_;
  std::vector<std::string> setKeys_;
  bool changed_ = false;
};

}  // namespace phonedb
