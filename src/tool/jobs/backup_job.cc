#include "tool/jobs/backup_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tool/replace_file.h"

namespace phonedb {

namespace {

constexpr const char* kCopied[] = {"database", "phno2key.txt"};

bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Copies one file; an absent source removes the destination's file.
std::string CopyFile(const std::string& from, const std::string& to) {
  struct stat info;
  if (::stat(from.c_str(), &info) != 0 && errno == ENOENT) {
    if (::unlink(to.c_str()) != 0 && errno != ENOENT) {
      return "cannot remove " + to + ": " + std::strerror(errno);
    }
    return "";
  }
  std::string bytes;
  std::string problem = ReadWholeFile(from, bytes);
  return problem.empty() ? ReplaceFile(to, bytes) : problem;
}

}  // namespace

int RunBackup(EntrySession& session, const ToolRequest& request, std::ostream& out,
              std::ostream& err) {
  const std::string& destination = request.destination;
  if (::mkdir(destination.c_str(), 0777) != 0 && errno != EEXIST) {
    err << kToolMessagePrefix << "cannot make the directory " << destination << ": "
        << std::strerror(errno) << "\n";
    return kToolProblems;
  }
  if (SameDirectory(destination, session.directory)) {
    err << kToolMessagePrefix << "the backup must go to another directory than " << destination
        << "\n";
    return kToolProblems;
  }
  for (const char* name : kCopied) {
    std::string problem = CopyFile(session.PathOf(name), destination + "/" + name);
    if (!problem.empty()) {
      err << kToolMessagePrefix << problem << "\n";
      return kToolProblems;
    }
  }
  out << "database and phno2key.txt copied to " << destination << "\n";
  return kToolSuccess;
}

}  // namespace phonedb
