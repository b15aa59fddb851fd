#include "fault/bulk_workload.h"

#include <algorithm>
#include <random>

#include "entry/bulk_write.h"
#include "entry/entry_date.h"
#include "entry/entry_image.h"
#include "entry/index_rebuild.h"
#include "entry/open_session.h"
#include "entry/pack_entry.h"
#include "entry/packed_replace.h"
#include "entry/write_entry.h"
#include "store/record_walk.h"

namespace phonedb::testing {

namespace {

constexpr int firstPhoneField = 15;

std::string KeyOf(int n) {
  std::string digits = std::to_string(n);
  return "B" + std::string(4 - digits.size(), '0') + digits;
}

// Numbers shared by many entries beside numbers of their own.
EntryValue ValueOf(int n, int version) {
  EntryValue value;
  value.name = "Bulk " + std::to_string(n) + " v" + std::to_string(version);
  value.numbers[0] = "41655" + std::to_string(10000 + (n * 3 + version) % 7);
  if ((n + version) % 3 != 0) value.numbers[1] = "905" + std::to_string(5550000 + n);
  if (n % 5 == 0) value.numbers[3] = value.numbers[0];
  return value;
}

void SetField(EntryProgram& program, int field, const std::string& text) {
  std::string value = text;
  value.resize(static_cast<size_t>(program.session().fields[field].width), ' ');
  program.entry()[field] = value;
}

void SetEntry(EntryProgram& program, const std::string& key, const EntryValue& value) {
  program.entry() = BlankEntry(program.session().fields);
  SetField(program, kKeyField, key);
  SetField(program, 1, value.name);
  for (int p = 0; p < 4; ++p) {
    SetField(program, firstPhoneField + p, value.numbers[static_cast<size_t>(p)]);
  }
}

// The entry as the form would hold it, packed as the import packs it.
void WriteBulk(EntryProgram& program, BulkWrite& bulk, const std::string& key,
               const EntryValue& value) {
  EntrySession& session = program.session();
  SetEntry(program, key, value);
  EntryFields& entry = program.entry();
  entry[kKeyField] = EntryKey(entry[kKeyField]);
  PackedEntry packed;
  if (!PackEntry(entry, session.fields, packed).Passed()) WorkloadFailed("an entry does not pack");
  std::string record = packed.image + StampEntryDate(entry, session.fields, session.clock);
  record.resize(static_cast<size_t>(session.config.recordLength), '\0');
  bool replaced = false;
  if (bulk.Write(entry[kKeyField], record, packed.numbers, replaced) != StoreStatus::kOk) {
    WorkloadFailed("a bulk write failed: " + key);
  }
}

void RunStep(EntryProgram& program, const BulkStep& step) {
  EntrySession& session = program.session();
  switch (step.kind) {
    case BulkStep::open:
      if (OpenSession(session) != StoreStatus::kOk) WorkloadFailed("the session did not open");
      return;
    case BulkStep::import: {
      BulkWrite bulk(session);
      if (bulk.Begin() != StoreStatus::kOk) WorkloadFailed("the bulk write did not begin");
      for (const auto& [key, value] : step.entries) WriteBulk(program, bulk, key, value);
      if (bulk.Finish() != StoreStatus::kOk) WorkloadFailed("the bulk write did not finish");
      return;
    }
    case BulkStep::compact: {
      RecordStore& store = session.store;
      int table = session.config.tableNumber;
      int64_t count = 0;
      (void)WalkRecords(store, table, [&count](std::string_view, std::string_view) {
        ++count;
        return true;
      });
      StoreStatus status = ReplacePacked(
          session, count,
          [&](const EntryAdder& add) {
            (void)WalkRecords(store, table, [&add](std::string_view key, std::string_view record) {
              add(key, record);
              return true;
            });
          },
          nullptr);
      if (status != StoreStatus::kOk) WorkloadFailed("the compaction failed");
      return;
    }
    case BulkStep::write:
      for (const auto& [key, value] : step.entries) {
        SetEntry(program, key, value);
        if (WriteEntry(session, program.entry()).status != EntryStatus::kDone) {
          WorkloadFailed("a write failed: " + key);
        }
      }
      return;
  }
}

}  // namespace

std::vector<BulkStep> BulkWorkloadSteps() {
  std::mt19937 random(2512);
  std::vector<int> order;
  for (int n = 0; n < 90; ++n) order.push_back(n);
  std::shuffle(order.begin(), order.end(), random);
  BulkStep first{BulkStep::import, {}};
  for (int n : order) first.entries.push_back({KeyOf(n), ValueOf(n, 0)});
  // A key the file repeats: the later card replaces the earlier.
  first.entries.push_back({KeyOf(order[0]), ValueOf(order[0], 1)});
  BulkStep second{BulkStep::import, {}};
  for (int n = 90; n < 110; ++n) second.entries.push_back({KeyOf(n), ValueOf(n, 0)});
  for (int n = 0; n < 10; ++n) second.entries.push_back({KeyOf(n * 7), ValueOf(n * 7, 2)});
  // F2 on the packed tree: a replacement, and a new entry that splits a full leaf.
  return {{BulkStep::open, {}},
          first,
          second,
          {BulkStep::compact, {}},
          {BulkStep::write, {{KeyOf(45), ValueOf(45, 3)}}},
          {BulkStep::write, {{KeyOf(200), ValueOf(200, 0)}}}};
}

void ApplyBulkStep(const BulkStep& step, EntryModel& model) {
  for (const auto& [key, value] : step.entries) model[key] = value;
}

namespace {

void RunSteps(const std::string& directory, const std::vector<BulkStep>& steps,
              Progress& progress) {
  EntryProgram program(directory);
  for (size_t i = 0; i < steps.size(); ++i) {
    progress.Begin(static_cast<int>(i));
    RunStep(program, steps[i]);
    progress.End(static_cast<int>(i));
  }
  program.session().store.CloseFile();
}

std::string FullKeyOf(int n) {
  std::string digits = std::to_string(n);
  return "F" + std::string(5 - digits.size(), '0') + digits;
}

EntryValue FullValue() {
  EntryValue value;
  value.name = "Full";
  value.numbers[0] = "4165550000";
  return value;
}

}  // namespace

void BuildFullStore(const std::string& directory) {
  EntryProgram program(directory);
  EntrySession& session = program.session();
  if (OpenSession(session) != StoreStatus::kOk) WorkloadFailed("the session did not open");
  const EntryValue value = FullValue();
  if (session.store.BeginChange() != StoreStatus::kOk) WorkloadFailed("no change began");
  for (int n = 0;; ++n) {
    SetEntry(program, FullKeyOf(n), value);
    EntryFields& entry = program.entry();
    entry[kKeyField] = EntryKey(entry[kKeyField]);
    PackedEntry packed;
    if (!PackEntry(entry, session.fields, packed).Passed()) WorkloadFailed("no packing");
    std::string record = packed.image + StampEntryDate(entry, session.fields, session.clock);
    record.resize(static_cast<size_t>(session.config.recordLength), '\0');
    StoreStatus status =
        session.store.WriteRecordFrom(session.config.tableNumber, entry[kKeyField], record);
    if (status == StoreStatus::kStoreFull) break;
    if (status != StoreStatus::kOk) WorkloadFailed("a write of the full store failed");
  }
  if (session.store.CommitChange() != StoreStatus::kOk) WorkloadFailed("no commit");
  if (RebuildIndex(session.store, session.index, session.config.tableNumber) != StoreStatus::kOk)
    WorkloadFailed("the index was not rebuilt");
  session.store.CloseFile();
}

void RunBulkWorkload(const std::string& directory, Progress& progress) {
  RunSteps(directory, BulkWorkloadSteps(), progress);
}

std::vector<BulkStep> BulkFullWorkloadSteps() {
  BulkStep import{BulkStep::import, {}};
  // A replacement, which fits the full store; then new entries, the first of which does not.
  import.entries.push_back({FullKeyOf(10), ValueOf(10, 1)});
  for (int n = 0; n < 4; ++n) import.entries.push_back({KeyOf(n), ValueOf(n, 0)});
  import.entries.push_back({FullKeyOf(20) + "A", ValueOf(20, 0)});
  return {{BulkStep::open, {}}, import};
}

void RunBulkFullWorkload(const std::string& directory, Progress& progress) {
  RunSteps(directory, BulkFullWorkloadSteps(), progress);
}

}  // namespace phonedb::testing
