#include "fault/store_workload.h"

#include <algorithm>
#include <random>
#include <set>

#include "form/console_store_diagnostics.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"

namespace phonedb::testing {

namespace {

constexpr int firstKeys = 64;
constexpr int replaced = 10;
constexpr int pairs = 10;
constexpr int rewritten = 20;

std::string SweepKey(int n) {
  std::string digits = std::to_string(n);
  std::string key = "S" + std::string(6 - digits.size(), '0') + digits;
  key.resize(sweepKeyLength, '.');
  return key;
}

}  // namespace

std::string SweepRecord(const std::string& key, int version) {
  std::string record = key.substr(0, 7) + "#" + std::to_string(version) + "#";
  record.resize(sweepRecordLength, static_cast<char>('a' + version % 26));
  return record;
}

std::vector<StoreStep> StoreWorkloadSteps() {
  std::mt19937 random(1107);
  std::vector<int> numbers;
  for (int n = 0; n < firstKeys; ++n) numbers.push_back(n * 10);
  std::shuffle(numbers.begin(), numbers.end(), random);
  std::vector<StoreStep> steps = {{StoreStep::open, {}, 0, {}}, {StoreStep::define, {}, 0, {}}};
  for (int n : numbers) steps.push_back({StoreStep::write, SweepKey(n), 0, {}});
  for (int i = 0; i < replaced; ++i)
    steps.push_back({StoreStep::write, SweepKey(numbers[i]), 1, {}});
  std::set<int> present(numbers.begin(), numbers.end());
  for (int i = 0; i < pairs; ++i) {
    // A purge with a write of a new key, or with the replacement of another entry's record.
    int purged = numbers[static_cast<size_t>(i * 3)];
    int written = i % 2 == 0 ? purged + 5 : numbers[static_cast<size_t>(i * 3 + 1)];
    steps.push_back({StoreStep::purgeAndWrite, SweepKey(written), 2, SweepKey(purged)});
    present.erase(purged);
    present.insert(written);
  }
  std::vector<int> purgeOrder(present.begin(), present.end());
  std::shuffle(purgeOrder.begin(), purgeOrder.end(), random);
  for (int n : purgeOrder) steps.push_back({StoreStep::purge, SweepKey(n), 0, {}});
  for (int i = 0; i < rewritten; ++i) {
    steps.push_back({StoreStep::write, SweepKey(numbers[static_cast<size_t>(i)] + 1), 3, {}});
  }
  return steps;
}

void ApplyStep(const StoreStep& step, StoreModel& model) {
  switch (step.kind) {
    case StoreStep::open:
      return;
    case StoreStep::define:
      model.emplace();
      return;
    case StoreStep::write:
      (*model)[step.key] = SweepRecord(step.key, step.version);
      return;
    case StoreStep::purge:
      model->erase(step.key);
      return;
    case StoreStep::purgeAndWrite:
      model->erase(step.purgedKey);
      (*model)[step.key] = SweepRecord(step.key, step.version);
      return;
  }
}

namespace {

void Expect(bool sound, const std::string& what) {
  if (!sound) WorkloadFailed(what);
}

void Write(RecordStore& store, const StoreStep& step) {
  store.InsertString(SweepRecord(step.key, step.version), RecordStore::kRecordAreaAddress);
  Expect(store.WriteRecord(sweepTable, step.key) == StoreStatus::kOk, "a write was refused");
}

void RunStep(RecordStore& store, const StoreStep& step) {
  switch (step.kind) {
    case StoreStep::open:
      Expect(store.OpenStore() == StoreStatus::kOk, "the store did not open");
      return;
    case StoreStep::define:
      Expect(store.DefineTable(sweepTable, sweepKeyLength, sweepRecordLength) == StoreStatus::kOk,
             "the table was not defined");
      return;
    case StoreStep::write:
      Write(store, step);
      return;
    case StoreStep::purge:
      Expect(store.PurgeRecord(sweepTable, step.key) == StoreStatus::kOk, "a purge failed");
      return;
    case StoreStep::purgeAndWrite:
      Expect(store.BeginChange() == StoreStatus::kOk, "the change did not begin");
      Expect(store.PurgeRecord(sweepTable, step.purgedKey) == StoreStatus::kOk, "a purge failed");
      Write(store, step);
      Expect(store.CommitChange() == StoreStatus::kOk, "the change was not committed");
      return;
  }
}

}  // namespace

void RunStoreWorkload(const std::string& directory, Progress& progress) {
  ScreenBuffer screen;
  ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(directory, storeDiagnostics);
  std::vector<StoreStep> steps = StoreWorkloadSteps();
  for (size_t i = 0; i < steps.size(); ++i) {
    progress.Begin(static_cast<int>(i));
    RunStep(store, steps[i]);
    progress.End(static_cast<int>(i));
  }
  store.CloseFile();
}

void RunStoreOpen(const std::string& directory, Progress& progress) {
  ScreenBuffer screen;
  ConsoleStoreDiagnostics storeDiagnostics(screen);
  RecordStore store(directory, storeDiagnostics);
  progress.Begin(0);
  Expect(store.OpenStore() == StoreStatus::kOk, "the store did not open");
  progress.End(0);
  store.CloseFile();
}

}  // namespace phonedb::testing
