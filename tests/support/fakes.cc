#include "support/fakes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace phonedb::testing {

void MemoryPrinter::Open() {
  ++opens;
  sentThisRun_ = 0;
}

bool MemoryPrinter::Send(std::string_view text) {
  for (char c : text) {
    std::string bytes = c == '\r' ? std::string("\r\n") : std::string(1, c);
    for (char b : bytes) {
      if (failAfterBytes >= 0 && sentThisRun_ >= failAfterBytes) return false;
      output.push_back(b);
      ++sentThisRun_;
    }
  }
  return true;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "phonedb-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) std::abort();
  path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace phonedb::testing
