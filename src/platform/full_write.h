// Writing a whole byte string to a file descriptor: the one place that continues interrupted
// (EINTR) and short writes.
#pragma once

#include <sys/types.h>

#include <string_view>

namespace phonedb {

// Writes every byte of `bytes` to `fd`: at `offset` when it is 0 or more (pwrite, the file
// position untouched), otherwise at the file's position (write). An interrupted or short
// write is continued; a write that writes nothing fails with errno ENOSPC. `stop`, when given,
// is asked before each write and gives up the write when it answers true. Answers true when
// every byte is written; false after a failure (errno from the failing call) or a stop.
bool WriteFully(int fd, std::string_view bytes, off_t offset = -1, bool (*stop)() = nullptr);

}  // namespace phonedb
