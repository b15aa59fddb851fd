// Reading a run of bytes from a file descriptor: the one place that continues interrupted
// (EINTR) and short reads, beside WriteFully for the writes.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace phonedb {

// Reads `length` bytes of `fd` from `offset` (pread, the file position untouched) into
// `bytes`, continuing interrupted and short reads until all are read or the file ends.
// Answers how many bytes were read (fewer than `length` only at the end of the file), or -1
// after a failed read (errno from the failing call; `bytes` then holds what came before).
ssize_t ReadUpTo(int fd, void* bytes, size_t length, off_t offset);

}  // namespace phonedb
