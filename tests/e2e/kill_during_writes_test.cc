// The real program killed with SIGKILL in the middle of a burst of F2 writes typed faster
// than it writes them, at a few different moments, then started again on the same files:
// the store is sound, the phone-number index holds exactly the stored entries' numbers, every
// entry whose "Written" the screen had shown is there, and of the burst's other entries at
// most the one in flight.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "entry/entry_image.h"
#include "entry/index_check.h"
#include "form/console_store_diagnostics.h"
#include "platform/screen_buffer.h"
#include "store/record_store.h"
#include "store/store_checker.h"

namespace phonedb::e2e {
namespace {

constexpr int burstLength = 12;
constexpr int phoneLineField = 15;  // PHONE LINE 1, reached from KEY with Down
constexpr char sharedNumber[] = "4165550000";

size_t CountOf(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

std::string KeyOf(int round, int i) {
  return "R" + std::to_string(round) + "K" + std::to_string(10 + i);
}

std::string NumberOf(int round, int i) {
  return "613555" + std::to_string(1000 + round * 100 + i);
}

// Empties the field the cursor is at the start of, and types `text` into it (tmux sends a
// word that names no key as its characters).
void Retype(std::vector<std::string>& keys, const std::string& text) {
  keys.insert(keys.end(), 24, "DC");
  keys.push_back(text);
}

// Sends the whole burst in one go, so the program finds it waiting: from KEY, a new key, its
// own number in PHONE LINE 1 and the shared number in PHONE LINE 2, F2, and back up to KEY.
void TypeBurst(TmuxSession& session, int round) {
  std::vector<std::string> keys;
  for (int i = 0; i < burstLength; ++i) {
    Retype(keys, KeyOf(round, i));
    keys.insert(keys.end(), phoneLineField, "Down");
    Retype(keys, NumberOf(round, i));
    keys.push_back("Down");
    Retype(keys, sharedNumber);
    keys.push_back("F2");
    keys.insert(keys.end(), phoneLineField + 2, "Up");
  }
  session.Press(keys);
}

// The stored entries of table 1 by key (blanks removed), each with its PHONE LINE 1 number.
std::map<std::string, std::string> StoredFirstNumbers(RecordStore& store) {
  std::map<std::string, std::string> entries;
  std::string key(kNullKey);
  while (store.ReadNextRecord(1, key) == StoreStatus::kOk) {
    std::string image = store.ExtractString(RecordStore::kRecordAreaAddress, kEntryImageLength);
    std::string trimmed = key.substr(0, key.find_last_not_of(' ') + 1);
    entries[trimmed] = ImagePhoneNumbers(image)[0];
  }
  return entries;
}

struct KillMoment {
  size_t writtenSeen;  // the kill comes once the screen has shown this many "Written"
  int delayMs;         // and this long after that
};

TEST(KillDuringWrites, NoConfirmedEntryIsLostAndStoreAndIndexStaySound) {
  const std::vector<KillMoment> moments = {{0, 0}, {2, 3}, {5, 0}, {8, 7}};
  TmuxSession first;
  ASSERT_NO_FATAL_FAILURE(StartAtMenu(first));
  first.Type("3");
  ASSERT_EQ(first.WaitForExit(), 0);
  SessionOptions options;
  options.workDir = first.WorkDir();

  std::vector<std::string> confirmed;  // every key whose "Written" was shown, all rounds
  for (size_t round = 0; round < moments.size(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    size_t shown = 0;
    {
      TmuxSession session(options);
      ASSERT_NO_FATAL_FAILURE(StartAtForm(session));
      TypeBurst(session, static_cast<int>(round));
      const KillMoment& moment = moments[round];
      ASSERT_TRUE(session.WaitUntil([&](const Screen&) {
        return CountOf(session.Output(), "Written") >= moment.writtenSeen;
      })) << session.Capture().Dump();
      std::this_thread::sleep_for(std::chrono::milliseconds(moment.delayMs));
      session.Signal(SIGKILL);
      ASSERT_EQ(session.WaitForExit(), 128 + SIGKILL);
      shown = CountOf(session.Output(), "Written");
    }
    for (size_t i = 0; i < shown; ++i) {
      confirmed.push_back(KeyOf(static_cast<int>(round), static_cast<int>(i)));
    }

    // Started again: the opening undoes a write left in flight and rebuilds the index.
    {
      TmuxSession again(options);
      ASSERT_NO_FATAL_FAILURE(StartAtMenu(again));
      again.Type("3");
      ASSERT_EQ(again.WaitForExit(), 0);
    }
    ScreenBuffer screen;
    ConsoleStoreDiagnostics storeDiagnostics(screen);
    RecordStore store(options.workDir, storeDiagnostics);
    ASSERT_EQ(store.OpenStore(), StoreStatus::kOk) << store.OpenProblem();
    EXPECT_FALSE(store.RecoveredAtOpen()) << "the restarted program left the journal hot";
    StoreCheckReport report = CheckTable(store, 1);
    EXPECT_TRUE(report.Sound()) << report.Text();
    PhoneIndex index(options.workDir);
    std::vector<std::string> problems;
    EXPECT_EQ(CheckIndex(store, index, 1, problems), StoreStatus::kOk);
    EXPECT_EQ(problems, std::vector<std::string>{});
    std::map<std::string, std::string> stored = StoredFirstNumbers(store);
    for (const std::string& key : confirmed) EXPECT_EQ(stored.count(key), 1u) << key;
    // Of this round's burst, the confirmed entries and at most the one in flight, with the
    // numbers typed; nothing of what was still to come.
    for (int i = 0; i < burstLength; ++i) {
      std::string key = KeyOf(static_cast<int>(round), i);
      bool mayBeThere = static_cast<size_t>(i) <= shown;
      if (stored.count(key) == 0) continue;
      EXPECT_TRUE(mayBeThere) << key << " stored though " << shown << " were confirmed";
      EXPECT_EQ(stored[key], NumberOf(static_cast<int>(round), i)) << key;
    }
    store.CloseFile();
  }
  EXPECT_LT(confirmed.size(), moments.size() * burstLength)
      << "every burst was written whole before its kill: the kills tested nothing";
  std::printf("kill during writes: %zu of %zu entries confirmed before the kills\n",
              confirmed.size(), moments.size() * burstLength);
}

}  // namespace
}  // namespace phonedb::e2e
