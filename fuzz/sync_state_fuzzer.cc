// Feeds arbitrary bytes to the sync state's reader. A state it reads without a problem must be
// written as a text that reads back, without a problem, as the same state and is written again
// as the same text (a hand-written "%41" for "A" is read, and written as "A").
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tool/jobs/sync_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  phonedb::SyncState state;
  if (!phonedb::ParseSyncState(text, state).empty()) return 0;
  const std::string written = phonedb::FormatSyncState(state);
  phonedb::SyncState again;
  if (!phonedb::ParseSyncState(written, again).empty() || !(again == state)) abort();
  if (phonedb::FormatSyncState(again) != written) abort();
  return 0;
}
