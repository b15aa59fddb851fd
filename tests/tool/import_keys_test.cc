// import-keys.txt: what identifies a card, the file's lines, and what check finds wrong.
#include "tool/formats/import_keys.h"

#include <gtest/gtest.h>

#include "entry/entry_image.h"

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

}  // namespace
}  // namespace phonedb
