// Two phonedb directories, A and B, shared through a real CardDAV server (Radicale) by real
// vdirsyncer, each with a vdir of its own, synced with phonedb-tool sync in the order the
// README gives: vdirsyncer sync, phonedb-tool sync, vdirsyncer sync. Skipped only when
// radicale or vdirsyncer is not installed (scripts/install-deps test installs both).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "e2e/carddav_server.h"
#include "e2e/process_runner.h"

namespace phonedb::e2e {
namespace {

namespace fs = std::filesystem;

const char* kBook = "/user/contacts/";

// A card another CardDAV client puts on the server: e-mail, photo and a property of its own
// beside what phonedb holds.
const std::string kClientCard =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:client-card-7\r\nN:Client;Carla;;;\r\nFN:Carla Client\r\n"
    "EMAIL;TYPE=INTERNET:carla@example.org\r\nTEL;TYPE=CELL:+1 647 555 0199\r\n"
    "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
    "M9QD\r\n"
    " wADhgGAWjR9awAAAABJRU5ErkJggg==\r\nX-CLIENT-MOOD:cheerful\r\nEND:VCARD\r\n";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A card's text with its folded lines joined.
std::string Unfolded(std::string text) {
  for (size_t at; (at = text.find("\r\n ")) != std::string::npos;) text.erase(at, 3);
  for (size_t at; (at = text.find("\n ")) != std::string::npos;) text.erase(at, 2);
  return text;
}

// Every file under `folder` with its bytes and modification time.
std::map<std::string, std::string> FilesWithTimes(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    struct stat info;
    ::stat(item.path().c_str(), &info);
    files[item.path().string()] = std::to_string(info.st_mtim.tv_sec) + "." +
                                  std::to_string(info.st_mtim.tv_nsec) + "|" +
                                  ReadAll(item.path().string());
  }
  return files;
}

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

class CardDavSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    radicale_ = FindOnPath("radicale");
    vdirsyncer_ = FindOnPath("vdirsyncer");
    if (radicale_.empty() || vdirsyncer_.empty()) {
      GTEST_SKIP() << "radicale or vdirsyncer is not installed (scripts/install-deps test "
                      "installs both)";
    }
    char pattern[] = "/tmp/phonedb-share-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    for (const char* folder : {"a", "b", "vdir-a", "vdir-b", "status"}) {
      fs::create_directory(root_ + "/" + folder);
    }
    server_ = std::make_unique<CardDavServer>(radicale_);
    ASSERT_TRUE(server_->Started()) << server_->Problem();
    ASSERT_EQ(server_->MakeAddressBook(kBook), 201);
    WriteConfig();
    for (const char* pair : {"book_a", "book_b"}) {
      CommandRun discover = Command({vdirsyncer_, "-c", Path("config"), "discover", pair});
      ASSERT_EQ(discover.status, 0) << discover.err;
    }
  }

  void TearDown() override {
    server_.reset();
    if (!root_.empty()) fs::remove_all(root_);
  }

  // The configuration the README gives, once for each directory: the password comes from a
  // command, never from the file.
  void WriteConfig() {
    std::ofstream config(Path("config"));
    config << "[general]\nstatus_path = \"" << Path("status/") << "\"\n";
    for (const char* side : {"a", "b"}) {
      config << "\n[pair book_" << side << "]\na = \"phonedb_" << side << "\"\nb = \"server_"
             << side << "\"\ncollections = null\n"
             << "\n[storage phonedb_" << side << "]\ntype = \"filesystem\"\npath = \""
             << Path(std::string("vdir-") + side + "/") << "\"\nfileext = \".vcf\"\n"
             << "\n[storage server_" << side << "]\ntype = \"carddav\"\nurl = \""
             << server_->Url(kBook) << "\"\nusername = \"user\"\n"
             << "password.fetch = [\"command\", \"echo\", \"not-a-secret\"]\n";
    }
  }

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string Directory(char side) const { return Path(std::string(1, side)); }
  std::string Vdir(char side) const { return Path(std::string("vdir-") + side); }

  // Runs `arguments`, stopped after a minute should it hang (timeout exits with 124 then).
  CommandRun Command(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"timeout", "60"});
    const std::string errors = Path("errors");
    std::remove(errors.c_str());
    CommandRun run;
    run.status = RunCommand(arguments, errors, &run.out);
    run.err = ReadAll(errors);
    return run;
  }

  CommandRun Tool(char side, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), PHONEDB_TOOL_BINARY);
    arguments.insert(arguments.begin() + 2, {"--directory", Directory(side)});
    return Command(arguments);
  }

  // vdirsyncer sync, phonedb-tool sync, vdirsyncer sync for one side; answers what
  // phonedb-tool sync said.
  std::string Round(char side) {
    const std::string pair = std::string("book_") + side;
    CommandRun pull = Command({vdirsyncer_, "-c", Path("config"), "sync", pair});
    EXPECT_EQ(pull.status, 0) << pull.err;
    CommandRun sync = Tool(side, {"sync", Vdir(side)});
    EXPECT_EQ(sync.status, 0) << sync.out << sync.err;
    CommandRun push = Command({vdirsyncer_, "-c", Path("config"), "sync", pair});
    EXPECT_EQ(push.status, 0) << push.err;
    return sync.out;
  }

  void Import(char side, const std::string& csv, bool replace) {
    std::ofstream(Path("in.csv")) << csv;
    std::vector<std::string> arguments = {"import", Path("in.csv")};
    if (replace) arguments.push_back("--replace");
    CommandRun run = Tool(side, arguments);
    ASSERT_EQ(run.status, 0) << run.err;
  }

  std::string Show(char side, const std::string& key) { return Tool(side, {"show", key}).out; }

  // A round of each side changes nothing anywhere: no card, store or state file written.
  void ExpectSettled() {
    const std::string nothing =
        "entries written 0, purged 0; cards written 0, removed 0; conflicts 0\n";
    for (char side : {'a', 'b'}) {
      std::map<std::string, std::string> before = FilesWithTimes(Directory(side));
      std::map<std::string, std::string> cards = FilesWithTimes(Vdir(side));
      EXPECT_EQ(Round(side), nothing) << side;
      EXPECT_EQ(FilesWithTimes(Directory(side)), before) << side << ": the store was written";
      EXPECT_EQ(FilesWithTimes(Vdir(side)), cards) << side << ": a card was written";
    }
  }

  std::string radicale_;
  std::string vdirsyncer_;
  std::string root_;
  std::unique_ptr<CardDavServer> server_;
};

const std::string kHeader = "KEY,LAST NAME,FIRST NAME,PHONE LINE 1,CITY\r\n";

TEST_F(CardDavSyncTest, EntriesOfAReachBAndAChangeAndARemovalOnBReachA) {
  Import('a', kHeader + "SMITH,Smith,Anna,416 555 1234,Toronto\r\nJONES,Jones,Bob,,Ottawa\r\n",
         false);
  Round('a');
  Round('b');
  EXPECT_EQ(Show('b', "SMITH"), Show('a', "SMITH"));
  EXPECT_NE(Show('b', "JONES").find("CITY = Ottawa"), std::string::npos);

  Import('b', kHeader + "SMITH,Smith,Anna,416 555 9999,Montreal\r\n", true);
  ASSERT_EQ(Tool('b', {"remove", "JONES"}).status, 0);
  Round('b');
  Round('a');
  EXPECT_NE(Show('a', "SMITH").find("CITY = Montreal"), std::string::npos) << Show('a', "SMITH");
  EXPECT_NE(Show('a', "SMITH").find("PHONE LINE 1 = 416-555-9999"), std::string::npos);
  EXPECT_EQ(Tool('a', {"show", "JONES"}).status, 1) << "the removal did not reach A";
  EXPECT_EQ(Tool('a', {"check"}).status, 0);
  ExpectSettled();
}

TEST_F(CardDavSyncTest, ACardOfAnotherClientReachesAIsChangedThereAndGoesBackWithItsOwnParts) {
  ASSERT_EQ(server_->Request("PUT", std::string(kBook) + "client-card-7.vcf", kClientCard,
                             "text/vcard; charset=utf-8", "If-None-Match: *\r\n"),
            201);
  Round('a');
  EXPECT_NE(Show('a', "CLIENT").find("PHONE LINE 3 = 647-555-0199"), std::string::npos)
      << Show('a', "CLIENT");
  Import('a',
         "KEY,LAST NAME,FIRST NAME,PHONE LINE 3,CITY\r\nCLIENT,Client,Carla,647 555 0199,"
         "Guelph\r\n",
         true);
  Round('a');
  const std::string stored = Unfolded(server_->StoredItem(kBook, "client-card-7.vcf"));
  for (const char* kept : {"UID:client-card-7", "carla@example.org", "X-CLIENT-MOOD:cheerful",
                           "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
                           "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
                           "Guelph"}) {
    EXPECT_NE(stored.find(kept), std::string::npos) << kept << " is not on the server:\n" << stored;
  }
  Round('b');
  EXPECT_NE(Show('b', "CLIENT").find("CITY = Guelph"), std::string::npos) << Show('b', "CLIENT");
  std::string cardOfB;
  for (const fs::directory_entry& item : fs::directory_iterator(Vdir('b'))) {
    cardOfB += Unfolded(ReadAll(item.path().string()));
  }
  for (const char* kept : {"carla@example.org", "X-CLIENT-MOOD:cheerful", "iVBORw0KGgo"}) {
    EXPECT_NE(cardOfB.find(kept), std::string::npos) << kept << " did not reach B";
  }
  ExpectSettled();
}

TEST_F(CardDavSyncTest, AnEntryEditedOnBothSidesEndsTheSameOnBothWithTheOtherVersionKept) {
  Import('a', kHeader + "SMITH,Smith,Anna,416 555 1234,Toronto\r\n", false);
  Round('a');
  Round('b');
  Import('a', kHeader + "SMITH,Smith,Anna,416 555 1234,Kingston\r\n", true);
  Import('b', kHeader + "SMITH,Smith,Anna,416 555 1234,London\r\n", true);
  Round('a');
  EXPECT_NE(Round('b').find("conflicts 1"), std::string::npos);
  Round('a');
  EXPECT_EQ(Show('a', "SMITH"), Show('b', "SMITH"));
  EXPECT_NE(Show('a', "SMITH").find("CITY = London"), std::string::npos) << Show('a', "SMITH");
  std::string kept;
  for (const fs::directory_entry& item : fs::directory_iterator(Vdir('b') + ".conflict")) {
    kept += ReadAll(item.path().string());
  }
  EXPECT_NE(kept.find("Kingston"), std::string::npos) << "the other version was not kept";
  ExpectSettled();
}

}  // namespace
}  // namespace phonedb::e2e
