// The sync state: what the last sync of a directory with its vdir left in step, kept beside
// the store as "database-sync". For each entry it holds the card file the entry is kept in,
// the card's UID and a hash of the stored entry and of the file as the last sync left them,
// so that the next sync tells which side changed since. Its format is in sync_state.cc.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace phonedb {

inline constexpr const char* kSyncStateFile = "database-sync";

// One entry and its card as the last sync left them.
struct SyncedEntry {
  std::string file;  // the card file's name in the vdir
  std::string uid;   // the card's UID
  std::string entryHash;
  std::string fileHash;
  bool operator==(const SyncedEntry&) const = default;
};

struct SyncState {
  std::string vdir;                            // the vdir's absolute path; empty before a sync
  std::map<std::string, SyncedEntry> entries;  // by the entry's stored 10-byte key
  bool operator==(const SyncState&) const = default;
};

// The hash the state keeps of an entry's stored record or of a card file's bytes: 64-bit
// FNV-1a, as 16 lower-case hex digits.
std::string SyncHash(std::string_view bytes);

// The state as the file holds it.
std::string FormatSyncState(const SyncState& state);

// Reads the file's text into `state`; answers each problem ("line 3: ...") and leaves out
// the lines that have one.
std::vector<std::string> ParseSyncState(std::string_view text, SyncState& state);

// Reads the state file at `path`: an absent file is the empty state. Answers the problems
// (the file cannot be read, or what ParseSyncState found), each naming the file.
std::vector<std::string> ReadSyncState(const std::string& path, SyncState& state);

// Replaces the state file at `path` whole (a temporary file and a rename). Answers the empty
// text, or what failed in words.
std::string WriteSyncState(const std::string& path, const SyncState& state);

}  // namespace phonedb
