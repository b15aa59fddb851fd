#include "platform/flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace phonedb {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool FlushFolderOf(const std::string& path) {
  int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  bool flushed = ::fsync(folder) == 0 || errno == EINVAL;
  int error = errno;
  ::close(folder);
  errno = error;
  return flushed;
}

}  // namespace phonedb
