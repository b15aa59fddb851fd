#include "tool/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/full_write.h"

namespace phonedb {

namespace {

std::string Failure(const char* what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string ReplaceFile(const std::string& path, std::string_view bytes) {
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return Failure("cannot create a file beside", path);
  const std::string temporary = name.data();
  std::string problem;
  // mkstemp makes the file for its owner alone; the target gets what the umask allows.
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (::fchmod(fd, 0666 & ~mask) != 0) problem = Failure("cannot set the mode of", temporary);
  if (problem.empty() && !WriteFully(fd, bytes)) problem = Failure("cannot write", temporary);
  if (problem.empty() && ::fsync(fd) != 0) problem = Failure("cannot write", temporary);
  if (::close(fd) != 0 && problem.empty()) problem = Failure("cannot write", temporary);
  if (problem.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    problem = Failure("cannot rename the new file to", path);
  }
  if (!problem.empty()) {
    ::unlink(temporary.c_str());
    return problem;
  }
  // The rename reaches the disk with the directory. Only a hint, as where the directory cannot
  // be opened: the new file is in place either way.
  int directory = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    (void)::fsync(directory);
    ::close(directory);
  }
  return "";
}

std::string ReadWholeFile(const std::string& path, std::string& bytes) {
  int fd = path == "-" ? ::dup(0) : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure("cannot open", path);
  bytes.clear();
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::string problem = Failure("cannot read", path);
      ::close(fd);
      return problem;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return "";
}

}  // namespace phonedb
