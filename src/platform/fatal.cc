#include "platform/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace phonedb {

namespace {
RestoreHook restoreHook = nullptr;
}

void SetRestoreHook(RestoreHook hook) {
  restoreHook = hook;
}

void FatalError(const std::string& message) {
  if (restoreHook != nullptr) {
    RestoreHook hook = restoreHook;
    restoreHook = nullptr;
    hook();
  }
  std::fprintf(stderr, "phonedb: %s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(2);
}

void FatalSystemError(const std::string& what, const std::string& path) {
  int error = errno;
  FatalError(what + " " + path + ": " + std::strerror(error));
}

}  // namespace phonedb
