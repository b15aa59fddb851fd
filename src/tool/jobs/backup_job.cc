#include "tool/jobs/backup_job.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "entry/index_rebuild.h"
#include "platform/flush.h"
#include "platform/replace_file.h"
#include "store/journal.h"
#include "store/store_file.h"
#include "tool/formats/import_keys.h"
#include "tool/jobs/sync_state.h"

namespace phonedb {

namespace {

bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Makes `path` and every folder above it that is missing, each for its owner alone (mode 700):
// they hold a copy of personal data. Answers the empty text, or what failed.
std::string MakeFolders(const std::string& path) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    std::string folder = path.substr(0, end);
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return "cannot make the directory " + folder + ": " + std::strerror(errno);
    }
    if (end == std::string::npos) return "";
  }
}

// Copies one file; an absent source removes the destination's file.
std::string CopyFile(const std::string& from, const std::string& to) {
  struct stat info;
  if (::stat(from.c_str(), &info) != 0 && errno == ENOENT) {
    if (::unlink(to.c_str()) == 0) {
      if (kFlushByDefault && !FlushFolderOf(to)) {
        return "cannot flush the folder of " + to + ": " + std::strerror(errno);
      }
    } else if (errno != ENOENT) {
      return "cannot remove " + to + ": " + std::strerror(errno);
    }
    return "";
  }
  std::string bytes;
  std::string problem = ReadWholeFile(from, bytes);
  return problem.empty() ? ReplaceFile(to, bytes) : problem;
}

// Why the destination's store must not be replaced; empty when it may. `held` is then the
// destination's store file, when it has one, open under its exclusive lock.
std::string HoldDestination(const std::string& destination, StoreFile& held) {
  const std::string database = destination + "/database";
  struct stat info;
  if (::stat(database.c_str(), &info) == 0 && !held.Open(database, StoreLock::kExclusive)) {
    return destination + " is in use by another program, which holds its database";
  }
  Journal journal;
  std::string problem = journal.Open(destination + "/database-journal");
  if (!problem.empty()) return destination + ": " + problem;
  Journal::HotJournal hot;
  if (journal.ReadHot(hot)) {
    return destination +
           " holds a change a stopped program left unfinished (its database-journal is hot): "
           "start phonedb there, or run phonedb-tool rebuild-index --directory " +
           destination + ", before copying over it";
  }
  return "";
}

}  // namespace

int RunBackup(EntrySession& session, const ToolRequest& request, std::ostream& out,
              std::ostream& err) {
  const std::string& destination = request.destination;
  if (std::string problem = MakeFolders(destination); !problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolProblems;
  }
  if (SameDirectory(destination, session.directory)) {
    err << kToolMessagePrefix << "the backup must go to another directory than " << destination
        << "\n";
    return kToolProblems;
  }
  StoreFile held;
  if (std::string refusal = HoldDestination(destination, held); !refusal.empty()) {
    err << kToolMessagePrefix << refusal << "\n";
    return kToolProblems;
  }
  // The store as the session reads it: with a change a stopped program left unfinished, as it
  // was before that change, and the index made afresh from it to match.
  RecordStore& store = session.store;
  std::string problem = ReplaceFile(destination + "/database", store.FileBytes());
  if (problem.empty() && store.ReadsAsBeforeChange()) {
    PhoneIndex copied(destination);
    if (RebuildIndex(store, copied, session.config.tableNumber) != StoreStatus::kOk) {
      problem = "the entries cannot be read to make the index: run phonedb-tool check";
    }
  } else if (problem.empty()) {
    problem = CopyFile(session.PathOf("phno2key.txt"), destination + "/phno2key.txt");
  }
  // What the import and the sync remember of this store goes with it (and a destination's own
  // goes, as it belongs to the store the copy replaced): without it, a restored directory
  // would add its cards a second time at the next import and lose its sync pairs.
  for (const char* kept : {kImportKeysFile, kSyncStateFile}) {
    if (problem.empty()) problem = CopyFile(session.PathOf(kept), destination + "/" + kept);
  }
  // A cold journal beside the copy holds nothing to play, but it belongs to the store the copy
  // replaced.
  const std::string journal = destination + "/database-journal";
  if (problem.empty() && ::unlink(journal.c_str()) != 0 && errno != ENOENT) {
    problem = "cannot remove " + journal + ": " + std::strerror(errno);
  }
  if (!problem.empty()) {
    err << kToolMessagePrefix << problem << "\n";
    return kToolProblems;
  }
  out << "database and phno2key.txt copied to " << destination << "\n";
  return kToolSuccess;
}

}  // namespace phonedb
