#include "fault/sync_workload.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "entry/entry_image.h"
#include "entry/open_session.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"
#include "fault/entry_workload.h"
#include "tool/jobs/remove_job.h"
#include "tool/run_tool.h"

namespace phonedb::testing {

namespace {

struct WorkloadDate : Clock {
  SystemDate Today() override { return {"12", "23", "2026"}; }
};

using Fields = std::map<int, std::string>;

void WriteStored(const std::string& directory, const std::vector<Fields>& entries,
                 const std::vector<std::string>& purged = {}) {
  EntryProgram entryProgram(directory);
  EntrySession& session = entryProgram.session();
  if (OpenSession(session) != StoreStatus::kOk) WorkloadFailed("the session did not open");
  for (const Fields& fields : entries) {
    EntryFields entry = BlankEntry(session.fields);
    for (const auto& [field, text] : fields) {
      entry[field] = FitToWidth(text, session.fields[field].width);
    }
    if (WriteEntry(session, entry).status != EntryStatus::kDone) {
      WorkloadFailed("an entry was not written");
    }
  }
  for (const std::string& key : purged) {
    if (RemoveStoredEntry(session, key) != EntryStatus::kDone) {
      WorkloadFailed("an entry was not purged: " + key);
    }
  }
  session.store.CloseFile();
}

void WriteCard(const std::string& directory, const std::string& name, const std::string& body) {
  std::ofstream(SyncVdirOf(directory) + "/" + name, std::ios::binary)
      << "BEGIN:VCARD\r\nVERSION:3.0\r\n" + body + "END:VCARD\r\n";
}

std::string ReadCard(const std::string& directory, const std::string& name) {
  std::ifstream in(SyncVdirOf(directory) + "/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The card with `from` replaced by `to` once.
void EditCard(const std::string& directory, const std::string& name, const std::string& from,
              const std::string& to) {
  std::string card = ReadCard(directory, name);
  size_t at = card.find(from);
  if (at == std::string::npos) WorkloadFailed("no " + from + " in " + name);
  card.replace(at, from.size(), to);
  std::ofstream(SyncVdirOf(directory) + "/" + name, std::ios::binary) << card;
}

}  // namespace

std::string SyncVdirOf(const std::string& directory) {
  return directory + "/vdir";
}

void PrepareFirstSync(const std::string& directory) {
  ::mkdir(SyncVdirOf(directory).c_str(), 0777);
  std::vector<Fields> entries;
  for (int n = 0; n < 12; ++n) {
    std::string digits = std::to_string(1000 + n);
    entries.push_back({{0, "K" + digits},
                       {1, "Last" + digits},
                       {2, "First"},
                       {9, "Toronto"},
                       {15, "416555" + digits},
                       {29, "entry " + digits}});
  }
  entries.push_back({{0, "JONES"}, {1, "Jones"}, {2, "Bob"}, {17, "613 555 0101"}});
  entries.push_back({{0, "LEE"}, {1, "Lee"}, {2, "Ann"}, {9, "Ottawa"}});
  WriteStored(directory, entries);
  WriteCard(directory, "bob.vcf",
            "UID:bob-1\r\nN:Jones;Bob;;;\r\nFN:Bob Jones\r\nEMAIL:bob@example.com\r\n"
            "TEL;TYPE=CELL:+1 613 555 0101\r\nX-COLOR:blue\r\n");
  WriteCard(directory, "lee.vcf", "UID:phonedb-LEE\r\nN:Lee;Ann;;;\r\nADR:;;;Hull;;;\r\n");
  for (int n = 0; n < 6; ++n) {
    std::string digits = std::to_string(2000 + n);
    WriteCard(directory, "c" + digits + ".vcf",
              "UID:c" + digits + "\r\nN:Card" + digits + ";Carol;;;\r\nEMAIL:c" + digits +
                  "@example.com\r\nTEL:905 555 " + digits + "\r\nPHOTO;ENCODING=b:AAAA\r\n");
  }
}

void PrepareChangedSides(const std::string& directory) {
  PrepareFirstSync(directory);
  std::string out;
  if (RunSyncHere(directory, out) != 0) WorkloadFailed("the first sync failed: " + out);
  WriteStored(directory,
              {{{0, "K1000"}, {1, "Last1000"}, {2, "Changed"}, {15, "416 555 1000"}},
               {{0, "NEW1"}, {1, "Newman"}, {2, "Nia"}, {16, "416 555 7777"}},
               {{0, "JONES"}, {1, "Jones"}, {2, "Robert"}, {17, "613 555 0101"}},
               {{0, "K1002"}, {1, "Last1002"}, {2, "Here"}, {15, "416 555 1002"}}},
              {"K1001"});
  EditCard(directory, "c2000.vcf", "N:Card2000;Carol", "N:Card2000;Caroline");
  EditCard(directory, "bob.vcf", "X-COLOR:blue", "X-COLOR:green\r\nBDAY:1970-01-01");
  EditCard(directory, "bob.vcf", "TEL;TYPE=CELL", "TEL;TYPE=WORK");
  std::remove((SyncVdirOf(directory) + "/c2001.vcf").c_str());
  std::remove((SyncVdirOf(directory) + "/phonedb-K1002.vcf").c_str());
  WriteCard(directory, "dave.vcf", "UID:dave\r\nN:Doe;Dave;;;\r\nTEL:519 555 0000\r\n");
}

int RunSyncHere(const std::string& directory, std::string& out) {
  WorkloadDate date;
  std::ostringstream written;
  std::ostringstream errors;
  int status = RunToolCommandLine({"sync", "--directory", directory, SyncVdirOf(directory)},
                                  written, errors, date);
  out = written.str() + errors.str();
  return status;
}

void RunSyncWorkload(const std::string& directory, Progress& progress) {
  progress.Begin(0);
  std::string out;
  if (RunSyncHere(directory, out) != 0) WorkloadFailed("the sync failed: " + out);
  progress.End(0);
}

}  // namespace phonedb::testing
