// The card merge: a card from elsewhere rewritten from its entry keeps every line the entry
// does not hold byte for byte, in its order.
#include "tool/formats/card_merge.h"

#include <gtest/gtest.h>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "support/fakes.h"
#include "tool/formats/entry_texts.h"
#include "tool/formats/sync_cards.h"
#include "tool/jobs/tool_session.h"

namespace phonedb::testing {
namespace {

// Lines the entry cannot hold, with a photo folded over three lines and a fifth number.
const std::vector<std::string> kKeptLines = {
    "PRODID:-//Other Phone//EN\r\n",
    "UID:4f1c-99ab-anna\r\n",
    "EMAIL;TYPE=INTERNET,HOME:anna@example.com\r\n",
    "TEL;TYPE=HOME:416 555 9999\r\n",
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/"
    "2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkS\r\n"
    " Ew8UHRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgN\r\n"
    " DRgyIRwhMjIy\r\n",
    "BDAY:1980-02-29\r\n",
    "X-ANNIVERSARY;X-SOURCE=\"a;b\":2001-06-01\r\n",
    "ADR;TYPE=WORK:;;1 Bay St;Toronto;ON;;\r\n",
    "item1.X-ABLabel:_$!<Friend>!$_\r\n",
};

std::string ForeignCard() {
  return "BEGIN:VCARD\r\nVERSION:3.0\r\n" + kKeptLines[0] + kKeptLines[1] +
         "N:Smith;Anna;;;\r\nFN:Anna Smith\r\n" + kKeptLines[2] +
         "TEL;TYPE=HOME:416 555 0001\r\nTEL;TYPE=WORK:416 555 0002\r\n"
         "TEL;TYPE=CELL:+1 416 555 0003\r\nTEL;TYPE=FAX:416 555 0004\r\n" +
         kKeptLines[3] + kKeptLines[4] + kKeptLines[5] + kKeptLines[6] +
         "ADR;TYPE=HOME:;;12 Main St;Toronto;ON;M1M 1M1;Canada\r\n" + kKeptLines[7] +
         "NOTE:first note\r\n" + kKeptLines[8] + "END:VCARD\r\n";
}

class CardMergeTest : public ::testing::Test {
 protected:
  // The entry the card gives, as the import reads it, under the key SMITH.
  EntryFields EntryOf(const std::string& file) {
    VCardFile read = ReadVCards(file);
    EXPECT_EQ(read.cards.size(), 1u);
    EntryFields entry = SyncFitCard(read.cards[0], fields()).entry;
    entry[kKeyField] = FitToWidth("SMITH", fields()[kKeyField].width);
    return entry;
  }
  void Set(EntryFields& entry, int field, const std::string& text) {
    entry[field] = FitToWidth(text, fields()[field].width);
  }
  std::string Merged(const std::string& file, const EntryFields& entry) {
    std::optional<std::string> merged = MergeCard(file, SyncCardOfEntry(entry, fields()), fields());
    EXPECT_TRUE(merged.has_value());
    return merged.value_or("");
  }
  const FieldTable& fields() { return session.entries().fields; }

  TempDir dir;
  FixedClock clock;
  ToolSession session{dir.path(), clock};
};

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(CardMergeTest, KeepsWhatTheEntryDoesNotHoldByteForByteInItsOrder) {
  EntryFields entry = EntryOf(ForeignCard());
  Set(entry, kFirstNameField, "Annabel");
  Set(entry, kPhoneFields[1], "905 555 7777");
  const std::string merged = Merged(ForeignCard(), entry);
  size_t at = 0;
  for (const std::string& line : kKeptLines) {
    size_t found = merged.find(line, at);
    ASSERT_NE(found, std::string::npos) << "lost or moved: " << line << "\n" << merged;
    at = found + line.size();
  }
  EXPECT_EQ(Count(merged, "\r\nN:"), 1u) << merged;
  EXPECT_NE(merged.find("\r\nN:Smith;Annabel;;;\r\n"), std::string::npos) << merged;
  EXPECT_EQ(Count(merged, "\r\nFN:"), 1u);
  EXPECT_EQ(Count(merged, "UID:"), 1u);
  EXPECT_EQ(Count(merged, "905 555 7777"), 1u);
  EXPECT_EQ(Count(merged, "416 555 0002"), 0u) << "the replaced number stayed";
  EXPECT_EQ(Count(merged, "first note"), 1u);
  EXPECT_EQ(Count(merged, "12 Main"), 1u);
  EXPECT_EQ(merged.rfind("END:VCARD\r\n"), merged.size() - 11);
  EXPECT_EQ(merged.find("BEGIN:VCARD\r\nVERSION:3.0\r\n"), 0u);
}

TEST_F(CardMergeTest, TheNewLinesStandWhereTheFirstHeldLineStood) {
  EntryFields entry = EntryOf(ForeignCard());
  const std::string merged = Merged(ForeignCard(), entry);
  EXPECT_LT(merged.find(kKeptLines[1]), merged.find("\r\nN:"));
  EXPECT_LT(merged.find("X-PHONEDB-KEY:SMITH"), merged.find(kKeptLines[2]));
}

// A number no number field holds (here one without digits) stays as the card wrote it, the
// entry keeping it in MISC; kept ahead of the entry's own numbers, it would take their place
// when the card is read: the entry's lines go before it.
TEST_F(CardMergeTest, TheEntrysNumbersGoBeforeANumberTheCardKeeps) {
  const std::string file = "BEGIN:VCARD\r\nVERSION:3.0\r\nTEL:ask at the desk\r\n" +
                           ForeignCard().substr(ForeignCard().find("UID:"));
  EntryFields entry = EntryOf(file);
  const std::string merged = Merged(file, entry);
  EXPECT_NE(merged.find("TEL:ask at the desk\r\n"), std::string::npos) << merged;
  EXPECT_LT(merged.find("X-PHONEDB-KEY"), merged.find("TEL:ask at the desk"));
  EXPECT_EQ(TextsOfEntry(EntryOf(merged), fields()), TextsOfEntry(entry, fields()));
}

TEST_F(CardMergeTest, MergingTheSameEntryAgainChangesNothingAndReadsBackAsTheEntry) {
  EntryFields entry = EntryOf(ForeignCard());
  Set(entry, kCityField, "Ottawa");
  const std::string once = Merged(ForeignCard(), entry);
  EXPECT_EQ(Merged(once, entry), once);
  EXPECT_EQ(TextsOfEntry(EntryOf(once), fields()), TextsOfEntry(entry, fields()));
}

TEST_F(CardMergeTest, AFileOfLineFeedsGetsLineFeedsAndOneWithoutACardNothing) {
  std::string file = ForeignCard();
  for (size_t at; (at = file.find("\r\n")) != std::string::npos;) file.erase(at, 1);
  EntryFields entry = EntryOf(file);
  Set(entry, kLastNameField, "Smyth");
  const std::string merged = Merged(file, entry);
  EXPECT_EQ(merged.find('\r'), std::string::npos) << merged;
  EXPECT_NE(merged.find("\nN:Smyth;Anna;;;\n"), std::string::npos);
  const VCard card = SyncCardOfEntry(entry, fields());
  for (const char* broken : {"", "BEGIN:VCARD\r\nN:a\r\n",
                             "BEGIN:VCARD\r\nEND:VCARD\r\n"
                             "BEGIN:VCARD\r\nEND:VCARD\r\n"}) {
    EXPECT_FALSE(MergeCard(broken, card, fields())) << broken;
  }
}

// What the entry keeps in MISC of a card's own lines (an address, a number of another
// country, the organisation and title) stays in those lines, byte for byte, and is not
// written again by the entry's lines, however often the card is merged and read back.
TEST_F(CardMergeTest, WhatMiscKeepsOfTheCardsLinesIsNotWrittenTwice) {
  const std::string file =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:nordic-1\r\nN:Berg;Ola;;;\r\n"
      "EMAIL;TYPE=WORK;PREF=1:ola@example.no\r\nTEL;TYPE=CELL:+47 912 34 567\r\n"
      "ORG:Fjord AS;Sales\r\nTITLE:Seller\r\nNOTE:met in Bergen\r\nEND:VCARD\r\n";
  EntryFields entry = EntryOf(file);
  ASSERT_EQ(TextsOfEntry(entry, fields())[kMiscField],
            "ola@example.no; cell +47 912 34 567; Fjord AS, Sales; Seller; met in Bergen");
  Set(entry, kCityField, "Bergen");
  const std::string once = Merged(file, entry);
  for (const char* kept :
       {"EMAIL;TYPE=WORK;PREF=1:ola@example.no\r\n", "TEL;TYPE=CELL:+47 912 34 567\r\n",
        "ORG:Fjord AS;Sales\r\n", "TITLE:Seller\r\n"}) {
    EXPECT_EQ(Count(once, kept), 1u) << kept << once;
  }
  EXPECT_EQ(Count(once, "ola@example.no"), 1u) << once;
  EXPECT_EQ(Count(once, "912 34 567"), 1u) << once;
  EXPECT_EQ(Count(once, "Seller"), 1u) << once;
  EXPECT_NE(once.find("\r\nNOTE:met in Bergen\r\n"), std::string::npos) << once;
  EXPECT_EQ(TextsOfEntry(EntryOf(once), fields()), TextsOfEntry(entry, fields()));
  EXPECT_EQ(Merged(once, entry), once);
}

// A line is known as the reader knows it: a 2.1 name in ISO-8859-1 bytes is the entry's name,
// replaced, not an unknown line kept beside the new one (which would win when read again).
TEST_F(CardMergeTest, ALatin1NameOfVersion21IsReplaced) {
  const std::string file =
      "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:M\xFCller;J\xF6rg;;;\r\n"
      "TEL;HOME:416 555 0000\r\nEND:VCARD\r\n";
  EntryFields entry = EntryOf(file);
  Set(entry, kLastNameField, "Miller");
  const std::string merged = Merged(file, entry);
  EXPECT_EQ(Count(merged, "\r\nN"), 1u) << merged;
  EXPECT_EQ(TextsOfEntry(EntryOf(merged), fields())[kLastNameField], "Miller");
  EXPECT_EQ(Merged(merged, entry), merged);
}

}  // namespace
}  // namespace phonedb::testing
