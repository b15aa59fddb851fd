#include "tool/jobs/tool_session.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "entry/configuration_table.h"
#include "entry/open_session.h"
#include "platform/fatal.h"

namespace phonedb {

// The jobs never wait for a key: there is nobody at a keyboard.
class ToolSession::NoKeyboard : public Keyboard {
 public:
  std::string WaitKey() override { return "X"; }
};

// The jobs never print: every send fails.
class ToolSession::NoPrinter : public Printer {
 public:
  void Open() override {}
  bool Send(std::string_view /*text*/) override { return false; }
  void Close() override {}
};

ToolSession::ToolSession(const std::string& directory, Clock& clock)
    : directory_(directory),
      keyboard_(std::make_unique<NoKeyboard>()),
      printer_(std::make_unique<NoPrinter>()) {
  program_ = std::make_unique<Program>(Services{screen_, *keyboard_, *printer_, clock, directory});
  Program& program = *program_;
  ConfigReader reader(ShippedConfigurationItems());
  std::string why;
  if (!ReadColours(reader, program.config) ||
      !ReadFieldLayout(reader, program.config, program.fields) ||
      !EntryShapeUsable(program.fields, why) || !ReadStoreParameters(reader, program.config) ||
      !ReadTitle(reader, program.config)) {
    FatalError("unusable configuration table: " + (why.empty() ? reader.Error() : why));
  }
  program.entry = BlankEntry(program.fields);
}

ToolSession::~ToolSession() = default;

std::string ToolSession::Open(JobAccess access, double waitSeconds) {
  const std::string database = program_->PathOf("database");
  struct stat info;
  if (access == JobAccess::kRead) {
    // A job that only reads leaves a directory without a store as it found it; an empty
    // file is what a store looks like before its first opening wrote the directory block.
    if (::stat(database.c_str(), &info) != 0 || info.st_size == 0) {
      return "no database in " + directory_;
    }
  } else if (::stat(directory_.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return "no directory " + directory_;
  }
  // The lock is tried without blocking, often enough to slip in between readers that follow
  // one another.
  constexpr auto kRetry = std::chrono::milliseconds(10);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  const StoreLock lock = access == JobAccess::kRead ? StoreLock::kShared : StoreLock::kExclusive;
  for (;;) {
    std::string problem;
    StoreStatus status = OpenSession(*program_, &problem, lock);
    if (status == StoreStatus::kOk) return "";
    if (program_->store.FileCounts().opens != 0) {
      return "database in " + directory_ + " cannot be used: " + problem;
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return "database is in use by another program";
    std::this_thread::sleep_for(kRetry);
  }
}

std::string ToolSession::RecoveryNotice() const {
  if (program_->store.ReadsAsBeforeChange()) {
    return "a change that a stopped program left unfinished is not shown: the store is read as "
           "it was before it (the next phonedb, import or rebuild-index undoes it)";
  }
  if (!program_->store.RecoveredAtOpen()) return "";
  return "a change that a stopped program left unfinished was undone: the entries it was "
         "writing (of an import, its last group) are not stored";
}

}  // namespace phonedb
