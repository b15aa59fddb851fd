// Flushing files to the device, so that what a change wrote survives a power cut: the
// build's choice of whether to, and the flush of a folder after a file in it was created,
// renamed or removed (a file's own flush does not carry its name).
#pragma once

#include <string>

namespace phonedb {

// Whether changes flush what they wrote to the device (fdatasync) before they are confirmed:
// on unless the build turns it off (cmake -DPHONEDB_SYNC=OFF) for speed, at the price of
// what a power cut may then lose or tear.
#ifdef PHONEDB_NO_SYNC
inline constexpr bool kFlushByDefault = false;
#else
inline constexpr bool kFlushByDefault = true;
#endif

// The folder that holds `path`: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

// Flushes the folder holding `path` to the device, so that the creation, renaming or removal
// of `path` survives a power cut. Answers false with errno set when the flush fails; a file
// system that cannot flush folders (EINVAL) counts as success.
bool FlushFolderOf(const std::string& path);

}  // namespace phonedb
