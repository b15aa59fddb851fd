// The entry session: what reading, writing and listing entries needs, with no screen. The
// configuration and the field table, the store and the phone-number index of one directory,
// and the clock that dates the writes. phonedb's editor, its listing and phonedb-tool's jobs
// each work in one; OpenSession opens its store.
#pragma once

#include <string>

#include "entry/configuration.h"
#include "phoneindex/phone_index.h"
#include "platform/clock.h"
#include "store/record_store.h"
#include "store/store_diagnostics.h"

namespace phonedb {

struct EntrySession {
  // A session over `folder`, its store not yet open and no configuration read. The store
  // writes its own diagnostic lines to `storeDiagnostics`.
  EntrySession(StoreDiagnostics& storeDiagnostics, Clock& dateClock, const std::string& folder)
      : clock(dateClock), directory(folder), store(folder, storeDiagnostics), index(folder) {}
  EntrySession(const EntrySession&) = delete;
  EntrySession& operator=(const EntrySession&) = delete;

  Clock& clock;
  std::string directory;  // where "database", the index and ADDRESS.TXT live

  AppConfig config;
  FieldTable fields;

  RecordStore store;
  PhoneIndex index;

  // A path in the session's directory.
  std::string PathOf(const std::string& name) const { return directory + "/" + name; }
};

}  // namespace phonedb
