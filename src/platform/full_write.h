// Writing a whole byte string to a file descriptor: the one place that continues interrupted
// (EINTR) and short writes.
#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

namespace phonedb {

// Writes every byte of `bytes` to `fd`: at `offset` when it is 0 or more (pwrite, the file
// position untouched), otherwise at the file's position (write). An interrupted or short
// write is continued; a write that writes nothing fails with errno ENOSPC. `stop`, when given,
// is asked before each write and gives up the write when it answers true. Answers true when
// every byte is written; false after a failure (errno from the failing call) or a stop.
bool WriteFully(int fd, std::string_view bytes, off_t offset = -1, bool (*stop)() = nullptr);

// The same for the bytes of `pieces` written one after another, in as few calls as the system
// takes (pwritev or writev, up to IOV_MAX pieces a call), so that bytes kept in separate runs
// need no buffer to gather them in.
bool WritePiecesFully(int fd, const std::vector<std::string_view>& pieces, off_t offset = -1);

}  // namespace phonedb
