// The vCard reader and EntryOfCardInto keep the room of one card for the next: what they give
// must not depend on the cards before.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "tool/formats/incoming_entry.h"
#include "tool/formats/vcard.h"
#include "tool/formats/vcard_entries.h"

namespace phonedb {
namespace {

// Cards of every shape one after another: long and short values, groups, parameters named
// twice, a property left out, a 2.1 card, an empty one, and a card of a company.
const char* const kCards[] = {
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Abercrombie-Fitzgerald;Anna;Maria;;\r\n"
    "item1.TEL;TYPE=HOME;TYPE=VOICE:416-555-0101\r\nitem1.X-ABLabel:boat\r\n"
    "ADR;TYPE=WORK:PO 5;Suite 200;17 Queen Street West;Toronto;ON;M5H 2N2;Canada\r\n"
    "NOTE:a note long enough to need room of its own\\, and more\r\nUID:card-one\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:QUJDRA==\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo Li\r\nTEL:1\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:M=FCller;J="
    "F6rg\r\n"
    "TEL;CELL;PREF:+1 905 555 0199\r\nEMAIL;INTERNET:jm@example.com\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:3.0\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:4.0\r\nORG:Acme Incorporated;Sales\r\nFN:Acme Incorporated\r\n"
    "ADR:;4;12 Maple Ave;Ottawa;;;\r\nTEL;TYPE=\"work,fax\":613 555 7777\r\n"
    "X-FOO;A=1;B=2;C=3;D=4;E=5;F=6;G=7;H=8;I=9;J=10:v\r\nEND:VCARD\r\n",
};

constexpr size_t kFields = 40;

std::string Described(const IncomingEntry& entry) {
  std::string out = entry.where + "|" + entry.uid + "|";
  for (const std::string& text : entry.texts) out += text + "|";
  for (const IncomingNumber& number : entry.numbers) {
    out += number.text + "," + std::to_string(static_cast<int>(number.kind)) + "," + number.label +
           "," + (number.ofField ? "f" : "-") + "|";
  }
  for (const MiscPiece& piece : entry.misc) {
    out += std::to_string(static_cast<int>(piece.kind)) + "," + piece.what + "," + piece.text + "|";
  }
  for (const std::string& left : entry.leftOut) out += left + "|";
  for (const std::string& problem : entry.problems) out += problem + "|";
  return out;
}

// The cards twice over, so that every card is read into room an earlier card of another
// shape left.
std::string AllCards() {
  std::string text;
  for (int round = 0; round < 2; ++round) {
    for (const char* card : kCards) text += card;
  }
  return text;
}

// Each card as a file of its own gives it: read without a card before it.
VCardFile CardsReadAlone() {
  VCardFile file;
  for (int round = 0; round < 2; ++round) {
    for (const char* card : kCards) {
      VCardFile alone = ReadVCards(card);
      EXPECT_EQ(alone.cards.size(), 1u);
      for (VCard& read : alone.cards) file.cards.push_back(std::move(read));
    }
  }
  return file;
}

TEST(VCardReuseTest, CardsReadOneByOneAreTheCardsReadAlone) {
  const std::string text = AllCards();
  const VCardFile whole = CardsReadAlone();
  std::vector<std::string> oneByOne;
  std::vector<std::string> versions;
  ReadVCardsOneByOne(
      text,
      [&](VCard& card) {
        oneByOne.push_back(WriteVCard(card));
        versions.push_back(card.version);
      },
      [](VCardError&) { FAIL() << "an error in a file without one"; });
  ASSERT_EQ(oneByOne.size(), whole.cards.size());
  for (size_t i = 0; i < whole.cards.size(); ++i) {
    EXPECT_EQ(oneByOne[i], WriteVCard(whole.cards[i])) << "card " << i + 1;
    EXPECT_EQ(versions[i], whole.cards[i].version) << "card " << i + 1;
  }
}

TEST(VCardReuseTest, AnEntryFilledAgainIsTheEntryMadeAfresh) {
  const VCardFile file = ReadVCards(AllCards());
  ASSERT_EQ(file.cards.size(), 2 * std::size(kCards));
  IncomingEntry reused;
  for (const VCard& card : file.cards) {
    EntryOfCardInto(card, kFields, reused);
    EXPECT_EQ(Described(reused), Described(EntryOfCard(card, kFields))) << card.number;
  }
}

}  // namespace
}  // namespace phonedb
