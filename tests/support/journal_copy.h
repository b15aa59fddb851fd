// Copies of a stopped program's files in another directory. The journal names the store file
// it was made for (its device and inode), so a copy of the store is another file to it: a test
// that plays a copied journal over a copied store first makes the journal name the copy, as
// the stopped program's own journal names its own store.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "store/journal.h"
#include "support/fakes.h"

namespace phonedb::testing {

// Rewrites the identity in the header of `directory`'s database-journal to name `directory`'s
// database, and the header's checksum with it. Nothing changes when the journal's header is
// not of the current format.
inline void RetargetJournal(const std::string& directory) {
  const std::string path = directory + "/database-journal";
  std::string journal = ReadFile(path);
  if (journal.size() < static_cast<size_t>(Journal::kHeaderSize)) return;
  struct stat info;
  if (::stat((directory + "/database").c_str(), &info) != 0) return;
  auto put = [&](size_t at, uint64_t value) {
    for (size_t i = 0; i < 8; ++i) journal[at + i] = static_cast<char>(value >> (8 * i));
  };
  put(24, static_cast<uint64_t>(info.st_dev));
  put(32, static_cast<uint64_t>(info.st_ino));
  put(56, JournalChecksum(reinterpret_cast<const unsigned char*>(journal.data()), 56));
  WriteFile(path, journal);
}

}  // namespace phonedb::testing
