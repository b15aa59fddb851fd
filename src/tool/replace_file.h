// Putting a file in place whole: the bytes go to a temporary name beside it, reach the disk,
// and the temporary file is then renamed over the target, so a reader (or a stop at any
// moment) sees the old file or the new one, never part of one.
#pragma once

#include <string>
#include <string_view>

namespace phonedb {

// Writes `bytes` as `path`. Answers the empty text, or what failed in words ("cannot write
// /x/y.vcf: No space left on device"), with the target unchanged and no temporary file left.
std::string ReplaceFile(const std::string& path, std::string_view bytes);

// The bytes of `path` in `bytes`; answers the empty text, or what failed in words.
std::string ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace phonedb
