// Putting a file in place whole: the bytes go to a new temporary file beside the target, are
// flushed to the device, and the temporary file is renamed over the target, whose folder is
// then flushed; a reader, a stop or a power cut sees the old file or the new one, never part
// of one.
//
// What the target is decides how it is written:
//   - a symbolic link is followed (through any chain of links) and the file it names is
//     replaced; the link stays a link;
//   - an existing regular file is replaced by one with its mode and, as far as the program
//     may set it, its owner and group; a new file gets the mode 0666 less the umask;
//   - anything else (a named pipe, a device, a folder) is never replaced by a plain file: it
//     is opened and written in place, and its failure reported.
// The temporary file is created with O_EXCL | O_NOFOLLOW, so it is never one that was there
// before, nor a link planted under its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/flush.h"

namespace phonedb {

struct ReplaceOptions {
  // The temporary file's name when the target is reached without a link (a file of that name
  // left by a stopped run is removed first); empty: a unique name "TARGET.XXXXXX" beside the
  // target.
  std::string temporaryPath;
  // Whether the new file and its folder are flushed to the device.
  bool flush = kFlushByDefault;
};

// Writes `bytes` as `path`. Answers the empty text, or what failed in words ("cannot write
// /x/y.vcf: No space left on device"), with the target unchanged and no temporary file left.
std::string ReplaceFile(const std::string& path, std::string_view bytes,
                        const ReplaceOptions& options = {});
// The same for the bytes of `pieces` one after another, written without being gathered into
// one buffer first.
std::string ReplaceFile(const std::string& path, const std::vector<std::string_view>& pieces,
                        const ReplaceOptions& options = {});

// Adds `bytes` at the end of the regular file `path` (links followed as ReplaceFile follows
// them), for a file that only ever grows by whole lines: the room is reserved first where the
// file system can, so that a full disk fails before anything is written; then the bytes are
// written and, with `flush`, flushed to the device. A stop of the program midway leaves the
// file with a first part of them (a power cut, too, before the flush). Answers the empty
// text, or what failed in words, also when `path` names anything but a regular file.
std::string AppendToFile(const std::string& path, std::string_view bytes,
                         bool flush = kFlushByDefault);

// The file a path names once every symbolic link on its last component is followed (the
// path itself when it is no link, or names nothing). Answers the empty text, or what failed.
std::string FollowLinks(const std::string& path, std::string& target);

// The bytes of `path` ("-": standard input) in `bytes`; answers the empty text, or what failed
// in words.
std::string ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace phonedb
