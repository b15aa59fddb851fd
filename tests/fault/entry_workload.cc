#include "fault/entry_workload.h"

#include <algorithm>
#include <random>

#include "entry/configuration_table.h"
#include "entry/entry_image.h"
#include "entry/entry_operations.h"
#include "entry/open_session.h"
#include "entry/text_rules.h"
#include "entry/write_entry.h"

namespace phonedb::testing {

namespace {

constexpr int entryCount = 30;
constexpr int replaced = 6;
constexpr int rewritten = 6;
constexpr int firstPhoneField = 15;

std::string EntryName(int n) {
  std::string digits = std::to_string(n);
  return "K" + std::string(3 - digits.size(), '0') + digits;
}

// Numbers from a small pool, so that many entries share them, beside numbers of their own and
// areas left empty; `version` changes which.
EntryValue ValueOf(int n, int version) {
  static const std::array<std::string, 5> pool = {"4165551234", "9055550000", "6135550101",
                                                  "5195559999", "7055554444"};
  EntryValue value;
  value.name = "Name " + std::to_string(n) + " v" + std::to_string(version);
  for (int p = 0; p < 4; ++p) {
    int pick = (n * 7 + p * 3 + version * 5) % 8;
    if (pick < 5) {
      value.numbers[static_cast<size_t>(p)] = pool[static_cast<size_t>(pick)];
    } else if (pick == 5) {
      value.numbers[static_cast<size_t>(p)] = "212555" + std::to_string(1000 + n * 10 + p);
    }
  }
  return value;
}

}  // namespace

std::vector<EntryStep> EntryWorkloadSteps() {
  std::mt19937 random(1111);
  std::vector<int> order;
  for (int n = 0; n < entryCount; ++n) order.push_back(n);
  std::shuffle(order.begin(), order.end(), random);
  std::vector<EntryStep> steps = {{EntryStep::open, {}, {}}};
  for (int n : order) steps.push_back({EntryStep::write, EntryName(n), ValueOf(n, 0)});
  for (int i = 0; i < replaced; ++i) {
    steps.push_back({EntryStep::write, EntryName(order[static_cast<size_t>(i)]),
                     ValueOf(order[static_cast<size_t>(i)], 1)});
  }
  std::shuffle(order.begin(), order.end(), random);
  for (int n : order) steps.push_back({EntryStep::purge, EntryName(n), {}});
  for (int i = 0; i < rewritten; ++i) {
    int n = order[static_cast<size_t>(i)];
    steps.push_back({EntryStep::write, EntryName(n), ValueOf(n, 2)});
  }
  return steps;
}

void ApplyStep(const EntryStep& step, EntryModel& model) {
  switch (step.kind) {
    case EntryStep::open:
      return;
    case EntryStep::write:
      model[step.key] = step.value;
      return;
    case EntryStep::purge:
      model.erase(step.key);
      return;
  }
}

EntryProgram::EntryProgram(const std::string& directory)
    : session_(storeLines_, clock_, directory) {
  CheckResult<> loaded =
      LoadConfiguration(ShippedConfigurationItems(), session_.config, session_.fields);
  if (!loaded.Passed()) {
    WorkloadFailed("the shipped configuration cannot be read: " + loaded.Reason());
  }
  entry_ = BlankEntry(session_.fields);
}

EntryModel StoredEntries(EntrySession& session) {
  EntryModel entries;
  std::string key(kNullKey);
  while (session.store.ReadNextRecord(session.config.tableNumber, key) == StoreStatus::kOk) {
    std::string image =
        session.store.ExtractString(RecordStore::kRecordAreaAddress, kEntryImageLength);
    EntryFields fields = BlankEntry(session.fields);
    UnpackEntry(fields, session.fields, image);
    entries[TrimBlanks(key)] = EntryValue{TrimBlanks(fields[1]), ImagePhoneNumbers(image)};
  }
  return entries;
}

namespace {

void SetField(EntryProgram& program, int field, const std::string& text) {
  std::string value = text;
  value.resize(static_cast<size_t>(program.session().fields[field].width), ' ');
  program.entry()[field] = value;
}

void RunStep(EntryProgram& program, const EntryStep& step) {
  EntrySession& session = program.session();
  switch (step.kind) {
    case EntryStep::open:
      if (OpenSession(session) != StoreStatus::kOk) WorkloadFailed("the session did not open");
      return;
    case EntryStep::write:
      program.entry() = BlankEntry(session.fields);
      SetField(program, kKeyField, step.key);
      SetField(program, 1, step.value.name);
      for (int p = 0; p < 4; ++p) {
        SetField(program, firstPhoneField + p, step.value.numbers[static_cast<size_t>(p)]);
      }
      if (WriteEntry(session, program.entry()).status != EntryStatus::kDone)
        WorkloadFailed("a write failed: " + step.key);
      return;
    case EntryStep::purge:
      program.entry() = BlankEntry(session.fields);
      SetField(program, kKeyField, step.key);
      if (LookUpEntry(session, program.entry()) != EntryStatus::kDone)
        WorkloadFailed("no entry to purge: " + step.key);
      if (PurgeEntry(session, program.entry()) != EntryStatus::kDone)
        WorkloadFailed("a purge failed: " + step.key);
      return;
  }
}

}  // namespace

void RunEntryWorkload(const std::string& directory, Progress& progress) {
  EntryProgram program(directory);
  std::vector<EntryStep> steps = EntryWorkloadSteps();
  for (size_t i = 0; i < steps.size(); ++i) {
    progress.Begin(static_cast<int>(i));
    RunStep(program, steps[i]);
    progress.End(static_cast<int>(i));
  }
  program.session().store.CloseFile();
}

void RunEntryOpen(const std::string& directory, Progress& progress) {
  EntryProgram entryProgram(directory);
  progress.Begin(0);
  if (OpenSession(entryProgram.session()) != StoreStatus::kOk)
    WorkloadFailed("the session did not open");
  progress.End(0);
  entryProgram.session().store.CloseFile();
}

}  // namespace phonedb::testing
