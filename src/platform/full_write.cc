#include "platform/full_write.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace phonedb {

bool WriteFully(int fd, std::string_view bytes, off_t offset, bool (*stop)()) {
  while (!bytes.empty()) {
    if (stop != nullptr && stop()) return false;
    ssize_t written = offset >= 0 ? pwrite(fd, bytes.data(), bytes.size(), offset)
                                  : write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
    if (offset >= 0) offset += static_cast<off_t>(written);
  }
  return true;
}

bool WritePiecesFully(int fd, const std::vector<std::string_view>& pieces, off_t offset) {
  std::vector<iovec> vectors;
  vectors.reserve(std::min<size_t>(pieces.size(), IOV_MAX));
  size_t next = 0;     // the first piece not yet handed to a call
  size_t skipped = 0;  // the bytes of piece `next` written by a short call
  while (next < pieces.size()) {
    vectors.clear();
    for (size_t i = next; i < pieces.size() && vectors.size() < IOV_MAX; ++i) {
      std::string_view piece = pieces[i];
      if (i == next) piece.remove_prefix(skipped);
      if (!piece.empty()) vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    if (vectors.empty()) break;
    const int count = static_cast<int>(vectors.size());
    ssize_t written = offset >= 0 ? pwritev(fd, vectors.data(), count, offset)
                                  : writev(fd, vectors.data(), count);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    if (offset >= 0) offset += static_cast<off_t>(written);
    // Past the pieces written whole, to the first byte not written.
    auto left = static_cast<size_t>(written);
    while (next < pieces.size() && pieces[next].size() - skipped <= left) {
      left -= pieces[next].size() - skipped;
      skipped = 0;
      ++next;
    }
    skipped += left;
  }
  return true;
}

}  // namespace phonedb
