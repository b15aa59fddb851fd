// import-keys.txt: what identifies a card, the file's lines, and what check finds wrong.
#include "tool/formats/import_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "entry/entry_image.h"
#include "support/fakes.h"

namespace phonedb {
namespace {

IncomingEntry Card(const std::string& last, const std::string& first, const std::string& number,
                   const std::string& uid = "") {
  IncomingEntry incoming;
  incoming.texts.resize(kYearField + 1);
  incoming.texts[kLastNameField] = last;
  incoming.texts[kFirstNameField] = first;
  if (!number.empty()) incoming.numbers.push_back({number, NumberKind::kHome, "home"});
  incoming.uid = uid;
  return incoming;
}

TEST(ImportKeysTest, ACardIsKnownByItsUidOrItsNamesAndFirstNumber) {
  EXPECT_EQ(ImportIdentity(Card("Lee", "Anna", "416-555-1234", "urn:uuid:1")), "uid urn:uuid:1");
  EXPECT_EQ(ImportIdentity(Card(" Lee", "ANNA", "(416) 555-1234")), "name lee|anna|||4165551234");
  EXPECT_EQ(ImportIdentity(Card("", "", "+47 912 34 567")), "name ||||4791234567");
  EXPECT_EQ(ImportIdentity(Card("", "", "")), "");
}

TEST(ImportKeysTest, TheTextReadsBackWithItsEscapes) {
  ImportKeys keys;
  keys.Set("uid a\\b\nc\rd", "SMITH     ");
  keys.Set("name lee|anna|||4165551234", "LEE       ");
  keys.Set("uid x", " LEADING  ");
  const std::string text = keys.Text();
  EXPECT_EQ(text,
            " LEADING   uid x\n"
            "LEE        name lee|anna|||4165551234\n"
            "SMITH      uid a\\\\b\\nc\\rd\n");
  std::vector<std::string> problems;
  ImportKeys again = ImportKeys::Parse(text, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(again.keys(), keys.keys());
  EXPECT_EQ(again.Find("uid a\\b\nc\rd"), "SMITH     ");
  EXPECT_FALSE(again.Find("uid y"));
}

// The text written again is the lines read, in key order, with those of Set among them: as if
// every mapping were sorted afresh, whatever order the lines came in.
TEST(ImportKeysTest, TheTextWrittenAgainHoldsEveryMappingInKeyOrder) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> sets;  // identity, key
    std::string written;
  };
  const Case cases[] = {
      {"new lines before, between and after those read",
       "BROWN      uid b\nSMITH      uid s\n",
       {{"uid z", "ZORN      "}, {"uid a", "ADAMS     "}, {"uid l", "LEE       "}},
       "ADAMS      uid a\nBROWN      uid b\nLEE        uid l\nSMITH      uid s\nZORN       uid "
       "z\n"},
      {"one key, identities in order",
       "SMITH      uid b\n",
       {{"uid a", "SMITH     "}},
       "SMITH      uid a\nSMITH      uid b\n"},
      {"lines out of order, a bad one and a repeated identity",
       "SMITH      uid s\nbad\nBROWN      uid b\nJONES      uid s\n",
       {{"uid c", "COLE      "}},
       "BROWN      uid b\nCOLE       uid c\nSMITH      uid s\n"},
      {"a bad line and a repeated identity among lines in order",
       "BROWN      uid b\nbad\nJONES      uid j\nLEE        uid b\nSMITH      uid s\n",
       {{"uid k", "KING      "}},
       "BROWN      uid b\nJONES      uid j\nKING       uid k\nSMITH      uid s\n"},
      {"an identity given another key",
       "BROWN      uid b\nSMITH      uid s\n",
       {{"uid s", "ADAMS     "}},
       "ADAMS      uid s\nBROWN      uid b\n"},
      {"a carriage return and escapes read",
       "LEE        uid x\\\\y\nSMITH      uid a\r\n",
       {{"uid m", "MOORE     "}},
       "LEE        uid x\\\\y\nMOORE      uid m\nSMITH      uid a\\r\n"},
      {"identities given other keys and new lines, among lines in order",
       "ADAMS      uid a\nBROWN      uid b\nCOLE       uid c\nDAVIS      uid d\n",
       {{"uid b", "ZORN      "},
        {"uid d", "AAA       "},
        {"uid x", "COLE      "},
        {"uid a", "ADAMS     "},
        {"uid c", "BROWN     "}},
       "AAA        uid d\nADAMS      uid a\nBROWN      uid c\nCOLE       uid x\nZORN       uid "
       "b\n"},
      {"the last line without its end",
       "BROWN      uid b\nSMITH      uid s",
       {{"uid t", "TAYLOR    "}},
       "BROWN      uid b\nSMITH      uid s\nTAYLOR     uid t\n"},
      {"runs that imports added at the end, one line replaced",
       "BROWN      uid b\nSMITH      uid s\nADAMS      uid a\nTAYLOR     uid t\nCOLE       uid "
       "c\n",
       {{"uid t", "DAVIS     "}, {"uid e", "EVANS     "}},
       "ADAMS      uid a\nBROWN      uid b\nCOLE       uid c\nDAVIS      uid t\nEVANS      uid "
       "e\nSMITH      uid s\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> problems;
    ImportKeys keys = ImportKeys::Parse(c.text, problems);
    for (const auto& [identity, key] : c.sets) keys.Set(identity, key);
    EXPECT_TRUE(keys.Changed());
    EXPECT_EQ(keys.Text(), c.written);
    // Made again in the text read itself, whether or not it has room for the new lines.
    for (size_t room : {size_t{0}, c.written.size()}) {
      std::string text = c.text;
      text.reserve(text.size() + room);
      std::vector<std::string> problemsAgain;
      ImportKeys consumed = ImportKeys::Parse(std::move(text), problemsAgain);
      for (const auto& [identity, key] : c.sets) consumed.Set(identity, key);
      EXPECT_EQ(std::move(consumed).Text(), c.written);
    }
    // And over the file mapped in place.
    testing::TempDir dir;
    testing::WriteFile(dir.File(kImportKeysFile), c.text);
    for (bool consume : {false, true}) {
      MappedFile file;
      ASSERT_EQ(MapImportKeys(dir.File(kImportKeysFile), file), "");
      std::vector<std::string> problemsMapped;
      ImportKeys mapped = ImportKeys::Parse(std::move(file), problemsMapped);
      for (const auto& [identity, key] : c.sets) mapped.Set(identity, key);
      EXPECT_EQ(consume ? std::move(mapped).Text() : mapped.Text(), c.written);
    }
    std::vector<std::string> again;
    ImportKeys reread = ImportKeys::Parse(keys.Text(), again);
    EXPECT_EQ(again, std::vector<std::string>{});
    EXPECT_EQ(reread.keys(), keys.keys());
    std::vector<std::string_view> mapped = keys.MappedKeys();
    EXPECT_TRUE(std::is_sorted(mapped.begin(), mapped.end()));
    EXPECT_EQ(mapped.size(), keys.keys().size());
  }
}

TEST(ImportKeysTest, ASetThatChangesNothingLeavesTheFileAsItIs) {
  std::vector<std::string> problems;
  ImportKeys keys = ImportKeys::Parse("SMITH      uid s\n", problems);
  keys.Set("uid s", "SMITH     ");
  EXPECT_FALSE(keys.Changed());
  EXPECT_EQ(keys.Find("uid s"), "SMITH     ");
  keys.Set("uid s", "JONES     ");
  EXPECT_TRUE(keys.Changed());
  EXPECT_EQ(keys.Find("uid s"), "JONES     ");
  EXPECT_EQ(keys.MappedKeys(), std::vector<std::string_view>{"JONES     "});
}

// A mapping read and set again more than once is written once, with the key of the last Set,
// even when that is the key it was read with.
TEST(ImportKeysTest, AMappingReadAndSetAgainTwiceIsWrittenOnceWithTheLastKey) {
  const std::string text = "ADAMS      uid a\nSMITH      uid s\nYOUNG      uid y\n";
  for (const char* last : {"JONES     ", "SMITH     "}) {
    SCOPED_TRACE(last);
    std::vector<std::string> problems;
    ImportKeys keys = ImportKeys::Parse(text, problems);
    keys.Set("uid s", "BROWN     ");
    keys.Set("uid s", last);
    EXPECT_EQ(keys.Find("uid s"), last);
    EXPECT_EQ(keys.MappedKeys().size(), 3u);
    std::vector<std::string> again;
    EXPECT_EQ(ImportKeys::Parse(keys.Text(), again).keys(), keys.keys());
    EXPECT_EQ(keys.Text().size(), text.size());
  }
}

TEST(ImportKeysTest, LinesThatAreNotMappingsAreNamedAndLeftOut) {
  struct Case {
    const char* name;
    std::string text;
    std::string problem;
  };
  const Case cases[] = {
      {"short line", "SMITH\n", "line 1: shorter than a key and a blank"},
      {"no blank after the key", "SMITH     Xuid a\n", "line 1: no blank after the key"},
      {"unknown kind", "SMITH      key a\n",
       "line 1: neither \"uid \" nor \"name \" after the key"},
      {"bad escape", "SMITH      uid a\\q\n", "line 1: a backslash that starts no escape"},
      {"no line end", "SMITH      uid a", "line 1: the last line has no line end"},
      {"identity twice", "SMITH      uid a\nJONES      uid a\n",
       "line 2: the identity of line 1 again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> problems;
    ImportKeys keys = ImportKeys::Parse(c.text, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], c.problem);
  }
}

// The keys kept are those of the lines read, searched in the lines themselves when they are in
// key order and through a sorted copy when not, and stay what they were whatever Set does.
TEST(ImportKeysTest, TheKeysTheFileKeepsAreThoseOfItsLinesRead) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"in order", "ADAMS      uid a\nBROWN      uid b\nBROWN      uid c\nSMITH      uid s\n"},
      {"out of order", "SMITH      uid s\nBROWN      uid b\nADAMS      uid a\nBROWN      uid c\n"},
      {"bad lines and a repeated identity",
       "ADAMS      uid a\nbad\nBROWN      uid b\nJONES      uid a\nBROWN      uid c\nSMITH      "
       "uid s"},
      {"more runs than are searched one by one",
       "YOUNG      uid y\nWHITE      uid w\nSMITH      uid s\nREED       uid r\nPRICE      uid "
       "p\nMOORE      uid m\nKING       uid k\nHALL       uid h\nBROWN      uid c\nBROWN      "
       "uid b\nADAMS      uid a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> problems;
    ImportKeys keys = ImportKeys::Parse(c.text, problems);
    for (const char* kept : {"ADAMS     ", "BROWN     ", "SMITH     "})
      EXPECT_TRUE(keys.FileKeeps(kept));
    for (const char* other : {"JONES     ", "AAAAA     ", "BROWNE    ", "ZORN      ", ""}) {
      EXPECT_FALSE(keys.FileKeeps(other)) << other;
    }
    keys.Set("uid s", "ZORN      ");
    keys.Set("uid n", "NEW       ");
    EXPECT_TRUE(keys.FileKeeps("SMITH     "));
    EXPECT_FALSE(keys.FileKeeps("ZORN      "));
    EXPECT_FALSE(keys.FileKeeps("NEW       "));
  }
}

// An import that only adds mappings to a file as Text writes it adds them at its end, as a run
// of their own in key order, while the file holds fewer than eight runs; the runs all read.
TEST(ImportKeysTest, NewMappingsGoAtTheEndOfAFileAsWrittenWithFewRuns) {
  std::string text = "BROWN      uid b\nSMITH      uid s\n";
  for (int run = 1; run < 8; ++run) {
    SCOPED_TRACE(run);
    std::vector<std::string> problems;
    ImportKeys keys = ImportKeys::Parse(text, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(keys.Find("uid b"), "BROWN     ");
    EXPECT_TRUE(keys.FileKeeps("SMITH     "));
    const std::string z(1, static_cast<char>('9' - run));  // each run sorts before the last
    keys.Set("uid " + z + "2", z + "2        ");
    keys.Set("uid " + z + "1", z + "1        ");
    ASSERT_TRUE(keys.Appendable());
    const std::string added = keys.AppendedText();
    EXPECT_EQ(added, z + "1         uid " + z + "1\n" + z + "2         uid " + z + "2\n");
    const std::string whole = keys.Text();
    text += added;
    std::vector<std::string> again;
    ImportKeys appended = ImportKeys::Parse(text, again);
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(appended.keys(), keys.keys());
    EXPECT_TRUE(appended.FileKeeps(z + "2        "));
    EXPECT_EQ(appended.Text(), whole);  // one run again, in key order
  }
  std::vector<std::string> problems;
  ImportKeys eight = ImportKeys::Parse(text, problems);
  eight.Set("uid n", "NEW       ");
  EXPECT_FALSE(eight.Appendable());

  struct Case {
    const char* name;
    std::string text;
    std::pair<std::string, std::string> set;
  };
  const Case notAppendable[] = {
      {"no line read", "", {"uid n", "NEW       "}},
      {"the last line without its end", "BROWN      uid b", {"uid n", "NEW       "}},
      {"a bad line", "BROWN      uid b\nbad\n", {"uid n", "NEW       "}},
      {"a repeated identity", "BROWN      uid b\nSMITH      uid b\n", {"uid n", "NEW       "}},
      {"a carriage return written escaped", "BROWN      uid b\r\n", {"uid n", "NEW       "}},
      {"a line given another key", "BROWN      uid b\n", {"uid b", "NEW       "}},
  };
  for (const Case& c : notAppendable) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> found;
    ImportKeys keys = ImportKeys::Parse(c.text, found);
    keys.Set(c.set.first, c.set.second);
    EXPECT_FALSE(keys.Appendable());
  }
}

TEST(ImportKeysTest, EveryRepeatedIdentityNamesTheLineItFirstStoodOn) {
  const std::string text =
      "ADAMS      uid a\nBROWN      uid b\nbad\nCOLE       uid c\nDAVIS      uid c\nEVANS      "
      "uid a\nFOX        uid b\nGRAY       uid a\n";
  std::vector<std::string> problems;
  ImportKeys keys = ImportKeys::Parse(text, problems);
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "line 3: shorter than a key and a blank", "line 5: the identity of line 4 again",
                "line 6: the identity of line 1 again", "line 7: the identity of line 2 again",
                "line 8: the identity of line 1 again"}));
  EXPECT_EQ(keys.Find("uid a"), "ADAMS     ");
  EXPECT_EQ(keys.Find("uid c"), "COLE      ");
}

TEST(ImportKeysTest, TheFileIsReadWholeOrItsFailureNamed) {
  testing::TempDir dir;
  const std::string path = dir.File(kImportKeysFile);
  const std::string bytes = "ADAMS      uid a\nBROWN      uid b\n";
  testing::WriteFile(path, bytes);
  std::string text;
  EXPECT_EQ(ReadImportKeys(path, text), "");
  EXPECT_EQ(text, bytes);
  EXPECT_EQ(ReadImportKeys(dir.File("absent"), text).rfind("cannot open " + dir.File("absent"), 0),
            0u);
}

}  // namespace
}  // namespace phonedb
