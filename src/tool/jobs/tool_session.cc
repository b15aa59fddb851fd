#include "tool/jobs/tool_session.h"

#include <sys/stat.h>

#include "entry/configuration_table.h"
#include "entry/open_session.h"
#include "platform/fatal.h"

namespace phonedb {

ToolSession::ToolSession(const std::string& directory, Clock& clock)
    : entries_(storeDiagnostics_, clock, directory) {
  EntrySession& session = entries_;
  ConfigReader reader(ShippedConfigurationItems());
  std::string why;
  if (!ReadColours(reader, session.config) ||
      !ReadFieldLayout(reader, session.config, session.fields) ||
      !EntryShapeUsable(session.fields, why) || !ReadStoreParameters(reader, session.config) ||
      !ReadTitle(reader, session.config)) {
    FatalError("unusable configuration table: " + (why.empty() ? reader.Error() : why));
  }
}

std::string ToolSession::Open(JobAccess access) {
  const std::string database = entries_.PathOf("database");
  struct stat info;
  if (access == JobAccess::kRead) {
    // A job that only reads leaves a directory without a store as it found it; an empty
    // file is what a store looks like before its first opening wrote the directory block.
    if (::stat(database.c_str(), &info) != 0 || info.st_size == 0) {
      return "no database in " + entries_.directory;
    }
  } else if (::stat(entries_.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return "no directory " + entries_.directory;
  }
  std::string problem;
  StoreStatus status = OpenSession(
      entries_, &problem, access == JobAccess::kRead ? StoreLock::kShared : StoreLock::kExclusive);
  if (status == 0) return "";
  if (entries_.store.FileCounts().opens == 0) return "database is in use by another program";
  return "database in " + entries_.directory + " cannot be used: " + problem;
}

}  // namespace phonedb
