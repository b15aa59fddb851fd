#include "tool/jobs/tool_session.h"

#include <sys/stat.h>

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

std::string ToolSession::Open(JobAccess access) {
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
  std::string problem;
  StoreStatus status = OpenSession(
      *program_, &problem, access == JobAccess::kRead ? StoreLock::kShared : StoreLock::kExclusive);
  if (status == StoreStatus::kOk) return "";
  if (program_->store.FileCounts().opens == 0) return "database is in use by another program";
  return "database in " + directory_ + " cannot be used: " + problem;
}

}  // namespace phonedb
