// The listing of one entry, as the printer gets it: no screen, so phonedb's listing and
// phonedb-tool's export and find share it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "entry/configuration.h"

namespace phonedb {

inline constexpr size_t kMaxChunkLength = 255;

// The listing of `entry`: one piece per field of the table ("CAPTION = value" and a carriage
// return; the key untrimmed, every other field trimmed and left out when blank), packed into
// chunks of at most 255 characters, then a chunk of one carriage return.
std::vector<std::string> BuildListing(const FieldTable& fields, const EntryFields& entry);

}  // namespace phonedb
