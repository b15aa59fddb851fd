#include "tool/formats/vcard.h"

#include <gtest/gtest.h>

#include "platform/utf8.h"

namespace phonedb {
namespace {

// The pieces of a folded text, without their CR LF.
std::vector<std::string> Pieces(const std::string& folded) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start < folded.size()) {
    size_t end = folded.find("\r\n", start);
    pieces.push_back(folded.substr(start, end - start));
    start = end + 2;
  }
  return pieces;
}

std::string Unfolded(const std::vector<std::string>& pieces) {
  std::string line = pieces.front();
  for (size_t i = 1; i < pieces.size(); ++i) line += pieces[i].substr(1);
  return line;
}

TEST(VCardFoldTest, FoldsAtSeventyFiveOctetsWithoutSplittingACharacter) {
  struct Case {
    const char* name;
    std::string line;
    std::vector<size_t> pieceOctets;  // with the leading blank of continuations
  };
  const std::string e = "\xC3\xA9";         // é, 2 octets
  const std::string euro = "\xE2\x82\xAC";  // €, 3 octets
  const std::string emoji = "\xF0\x9F\x98\x80";
  const Case cases[] = {
      {"short", "FN:Ann", {6}},
      {"exactly 75", std::string(75, 'a'), {75}},
      {"76", std::string(76, 'a'), {75, 2}},
      {"75 + 74 exactly", std::string(149, 'a'), {75, 75}},
      {"75 + 74 + 1", std::string(150, 'a'), {75, 75, 2}},
      {"two-octet char across 75", std::string(74, 'a') + e + "b", {74, 4}},
      {"two-octet char ending at 75", std::string(73, 'a') + e + "b", {75, 2}},
      {"three-octet char across 75", std::string(73, 'a') + euro, {73, 4}},
      {"four-octet char across 75", std::string(72, 'a') + emoji + "z", {72, 6}},
      {"all two-octet chars",
       [&] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += e;
         return s;
       }(),
       {74, 75, 53}},
  };
  for (const Case& c : cases) {
    std::string folded = FoldVCardLine(c.line);
    std::vector<std::string> pieces = Pieces(folded);
    ASSERT_EQ(pieces.size(), c.pieceOctets.size()) << c.name;
    for (size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_EQ(pieces[i].size(), c.pieceOctets[i]) << c.name << " piece " << i;
      EXPECT_LE(pieces[i].size(), 75u) << c.name;
      if (i > 0) {
        EXPECT_EQ(pieces[i][0], ' ') << c.name;
      }
      EXPECT_EQ(FindInvalidUtf8(pieces[i]), std::string::npos) << c.name << " piece " << i;
    }
    EXPECT_EQ(Unfolded(pieces), c.line) << c.name;
  }
}

// Bytes that are not UTF-8 have no character start to back off to: they are cut at 75 octets,
// and the folding ends.
TEST(VCardFoldTest, BytesThatAreNotUtf8AreCutWhereTheRoomEnds) {
  EXPECT_EQ(FoldVCardLine("X:" + std::string(100, '\xA7')),
            "X:" + std::string(73, '\xA7') + "\r\n " + std::string(27, '\xA7') + "\r\n");
}

TEST(VCardEscapeTest, EscapesAndUnescapesText) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"a,b", "a\\,b"},
      {"a;b", "a\\;b"},
      {"back\\slash", "back\\\\slash"},
      {"two\nlines", "two\\nlines"},
      {"\\n is not a line break", "\\\\n is not a line break"},
      {",;\\", "\\,\\;\\\\"},
      {"M\xC3\xBCller", "M\xC3\xBCller"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeVCardText(c.text), c.escaped);
    EXPECT_EQ(UnescapeVCardText(c.escaped), c.text);
  }
  EXPECT_EQ(EscapeVCardText("a\r\nb\rc"), "a\\nb\\nc");
  EXPECT_EQ(UnescapeVCardText("a\\Nb"), "a\nb");
  EXPECT_EQ(UnescapeVCardText("a\\:b"), "a:b");
  EXPECT_EQ(UnescapeVCardText("odd \\x and end\\"), "odd \\x and end\\");
}

TEST(VCardEscapeTest, StructuredValuesSplitAtUnescapedSemicolons) {
  struct Case {
    std::string value;
    std::vector<std::string> components;
  };
  const Case cases[] = {
      {"", {""}},
      {"Smith;John;;;", {"Smith", "John", "", "", ""}},
      {";;12 Main St\\; rear;Toronto", {"", "", "12 Main St; rear", "Toronto"}},
      {"a\\\\;b", {"a\\", "b"}},
      {"a\\,b;c\\nd", {"a,b", "c\nd"}},
      {"trailing\\", {"trailing\\"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitVCardComponents(c.value), c.components) << c.value;
  }
  std::vector<std::string> components = {"Smith; Jr", "A,B", "back\\", ""};
  EXPECT_EQ(SplitVCardComponents(JoinVCardComponents(components)), components);
}

VCardProperty Property(std::string group, std::string name, std::vector<VCardParameter> params,
                       std::string value) {
  return {std::move(group), std::move(name), std::move(params), std::move(value)};
}

TEST(VCardReadTest, ReadsPropertiesGroupsAndParameters) {
  const std::string text =
      "BEGIN:VCARD\r\n"
      "VERSION:4.0\r\n"
      "item1.TEL;TYPE=\"home,voice\";PREF=1:+1 416 555 1234\r\n"
      "tel;type=WORK;type=voice:416-555-0000\r\n"
      "TEL;HOME;FAX:416-555-9999\r\n"
      "NOTE;LANGUAGE=en:a\\, b\r\n"
      "X-ODD;X-P=\"a:b;c\",plain:v:w\r\n"
      "X-CARET;X-Q=\"say ^'hi^' ^^ ^n\":x\r\n"
      "END:VCARD\r\n";
  VCardFile file = ReadVCards(text);
  ASSERT_TRUE(file.errors.empty()) << file.errors[0].message;
  ASSERT_EQ(file.cards.size(), 1u);
  const VCard& card = file.cards[0];
  EXPECT_EQ(card.version, "4.0");
  EXPECT_EQ(card.number, 1);
  EXPECT_EQ(card.line, 1);
  ASSERT_EQ(card.properties.size(), 6u);

  const VCardProperty& home = card.properties[0];
  EXPECT_EQ(home.group, "item1");
  EXPECT_EQ(home.name, "TEL");
  EXPECT_EQ(home.value, "+1 416 555 1234");
  EXPECT_TRUE(HasVCardParameter(home, "type", "HOME"));
  EXPECT_TRUE(HasVCardParameter(home, "TYPE", "voice"));
  EXPECT_TRUE(HasVCardParameter(home, "PREF", "1"));
  EXPECT_FALSE(HasVCardParameter(home, "TYPE", "work"));

  const VCardProperty& work = card.properties[1];
  EXPECT_EQ(work.name, "TEL");
  ASSERT_EQ(work.parameters.size(), 1u);
  EXPECT_EQ(work.parameters[0].name, "TYPE");
  EXPECT_EQ(work.parameters[0].values, (std::vector<std::string>{"WORK", "voice"}));

  EXPECT_TRUE(HasVCardParameter(card.properties[2], "TYPE", "fax"));
  EXPECT_TRUE(HasVCardParameter(card.properties[2], "TYPE", "home"));
  EXPECT_EQ(UnescapeVCardText(card.properties[3].value), "a, b");
  EXPECT_EQ(card.properties[4].parameters[0].values, (std::vector<std::string>{"a:b;c", "plain"}));
  EXPECT_EQ(card.properties[4].value, "v:w");
  EXPECT_EQ(card.properties[5].parameters[0].values[0], "say \"hi\" ^ \n");
}

TEST(VCardReadTest, UnfoldsContinuationLinesOfEveryLineEnd) {
  for (std::string end : {"\r\n", "\n", "\r"}) {
    std::string text = "BEGIN:VCARD" + end + "VERSION:3.0" + end + "NOTE:one" + end + " two" + end +
                       "\tthree" + end + "END:VCARD" + end;
    VCardFile file = ReadVCards(text);
    ASSERT_EQ(file.cards.size(), 1u);
    EXPECT_EQ(file.cards[0].properties[0].value, "onetwothree");
  }
}

TEST(VCardReadTest, DecodesVersionTwoQuotedPrintable) {
  const std::string text =
      "BEGIN:VCARD\r\n"
      "VERSION:2.1\r\n"
      "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"
      "NOTE;QUOTED-PRINTABLE:first line=0D=0Asecond =\r\n"
      "line, 50=25 off\r\n"
      "FN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:J=F6rg\r\n"
      "X-ODD;ENCODING=QUOTED-PRINTABLE:a=ZZb=2\r\n"
      "END:VCARD\r\n"
      "BEGIN:VCARD\r\n"
      "FN;ENCODING=QUOTED-PRINTABLE:M=FCller\r\n"
      "END:VCARD\r\n";
  VCardFile file = ReadVCards(text);
  ASSERT_EQ(file.cards.size(), 2u);
  const std::vector<VCardProperty>& properties = file.cards[0].properties;
  ASSERT_EQ(properties.size(), 4u);
  EXPECT_EQ(SplitVCardComponents(properties[0].value),
            (std::vector<std::string>{"M\xC3\xBCller", "J\xC3\xB6rg"}));
  EXPECT_TRUE(properties[0].parameters.empty());
  EXPECT_EQ(properties[1].value, "first line\\nsecond line, 50% off");
  EXPECT_EQ(UnescapeVCardText(properties[1].value), "first line\nsecond line, 50% off");
  EXPECT_EQ(properties[2].value, "J\xC3\xB6rg");
  EXPECT_EQ(properties[3].value, "a=ZZb=2");
  // A value that does not decode costs that property, not the card.
  EXPECT_TRUE(file.errors.empty());
  EXPECT_TRUE(file.cards[1].properties.empty());
  ASSERT_EQ(file.cards[1].problems.size(), 1u);
  EXPECT_EQ(file.cards[1].problems[0].card, 2);
  EXPECT_EQ(file.cards[1].problems[0].line, 10);
  EXPECT_EQ(file.cards[1].problems[0].message,
            "FN: a quoted-printable value that is not UTF-8 (0xFC)");
}

TEST(VCardReadTest, CardsKeepTheirNumbersAndLines) {
  const std::string text =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nEND:VCARD\r\n"
      "\r\n"
      "begin:vcard\r\nversion:3.0\r\nfn:B\r\nend:vcard\r\n";
  VCardFile file = ReadVCards(text);
  ASSERT_EQ(file.cards.size(), 2u);
  EXPECT_EQ(file.cards[1].number, 2);
  EXPECT_EQ(file.cards[1].line, 6);
  EXPECT_EQ(file.cards[1].properties[0].name, "FN");
}

TEST(VCardReadTest, ProblemsNameTheirCardAndLine) {
  const std::string good = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good\r\nEND:VCARD\r\n";
  struct Case {
    const char* name;
    std::string text;
    int card;
    int line;
    std::string message;
    size_t cardsKept;
  };
  const Case cases[] = {
      {"empty file", "", 0, 1, "no card in the file", 0},
      {"no END at the end", good + "BEGIN:VCARD\r\nFN:Lost\r\n", 2, 5,
       "no END:VCARD before the end of the file", 1},
      {"no END before the next card", "BEGIN:VCARD\r\nFN:Lost\r\n" + good, 1, 1,
       "no END:VCARD before the BEGIN:VCARD on line 3", 1},
      {"no colon", "BEGIN:VCARD\r\nFN Ann\r\nEND:VCARD\r\n" + good, 1, 2,
       "no colon after the name and parameters of FN", 1},
      {"no name", "BEGIN:VCARD\r\n:Ann\r\nEND:VCARD\r\n", 1, 2,
       "a line that does not start with a property name", 0},
      {"text outside a card", "hello\r\n" + good, 0, 1,
       "text outside a card (no BEGIN:VCARD before it)", 1},
  };
  for (const Case& c : cases) {
    VCardFile file = ReadVCards(c.text);
    ASSERT_EQ(file.errors.size(), 1u) << c.name;
    EXPECT_EQ(file.errors[0].card, c.card) << c.name;
    EXPECT_EQ(file.errors[0].line, c.line) << c.name;
    EXPECT_EQ(file.errors[0].message, c.message) << c.name;
    EXPECT_EQ(file.cards.size(), c.cardsKept) << c.name;
  }
}

// What costs a property only: the card is kept without it, and the problem names the line.
TEST(VCardReadTest, ValueProblemsCostTheirPropertyOnly) {
  const std::string good = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good\r\nEND:VCARD\r\n";
  struct Case {
    const char* name;
    std::string line;
    std::string message;
  };
  const Case cases[] = {
      {"a byte that is not UTF-8", "NOTE:M\xFCller", "NOTE: a value that is not UTF-8 (0xFC)"},
      {"unclosed parameter quote", "TEL;TYPE=\"home:1",
       "TEL: a parameter value whose quote is not closed"},
      {"a 2.1 parameter of another program's making", "TEL;X-Custom(CHARSET=UTF-8,Boat):1",
       "TEL: no colon after the name and parameters of TEL"},
      {"a parameter that is not UTF-8", "TEL;TYPE=h\xE9:1",
       "TEL: a parameter TYPE that is not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VCardFile file =
        ReadVCards(good + "BEGIN:VCARD\r\nFN:Ann Lee\r\n" + c.line + "\r\nEND:VCARD\r\n");
    EXPECT_TRUE(file.errors.empty());
    ASSERT_EQ(file.cards.size(), 2u);
    ASSERT_EQ(file.cards[1].properties.size(), 1u);
    EXPECT_EQ(file.cards[1].properties[0].name, "FN");
    ASSERT_EQ(file.cards[1].problems.size(), 1u);
    EXPECT_EQ(file.cards[1].problems[0].line, 7);
    EXPECT_EQ(file.cards[1].problems[0].message, c.message);
  }
}

// The forms other programs write: a byte order mark, lower case, 2.1's base64 without
// folding, ISO-8859-1 without quoted-printable; large values are not kept.
TEST(VCardReadTest, ReadsTheFormsOtherProgramsWrite) {
  const std::string text =
      "\xEF\xBB\xBF"
      "begin:vcard\n"
      "version:2.1\n"
      "N;CHARSET=ISO-8859-1:M\xFCller;J\xF6rg\n"
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\n"
      "AAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8U\n"
      "HRofHh0aHBwgJC4nICIsIxwcKDcpLDAxNDQ0Hyc5PTgyPC4zNDL/\n"
      "\n"
      "TEL;CELL:+47 912 34 567\n"
      "end:vcard\n";
  VCardFile file = ReadVCards(text);
  ASSERT_TRUE(file.errors.empty()) << file.errors[0].message;
  ASSERT_EQ(file.cards.size(), 1u);
  const std::vector<VCardProperty>& properties = file.cards[0].properties;
  ASSERT_EQ(properties.size(), 3u);
  EXPECT_EQ(SplitVCardComponents(properties[0].value),
            (std::vector<std::string>{"M\xC3\xBCller", "J\xC3\xB6rg"}));
  EXPECT_EQ(properties[1].name, "PHOTO");
  EXPECT_EQ(properties[1].value, "");
  EXPECT_EQ(properties[2].value, "+47 912 34 567");
  EXPECT_EQ(file.cards[0].version, "2.1");
}

// 2.1's unfolded base64 ends at a line that is not base64 (a folded content line whose first
// piece has no colon); other versions fold base64 like any value.
TEST(VCardReadTest, UnfoldedBase64EndsWhereBase64Ends) {
  const std::string folded = "X-LONG;TYPE=" + std::string(70, 'a') + ";Z=b\r\n :v\r\n";
  for (const char* version : {"2.1", "3.0"}) {
    SCOPED_TRACE(version);
    VCardFile file =
        ReadVCards(std::string("BEGIN:VCARD\r\nVERSION:") + version +
                   "\r\nPHOTO;ENCODING=BASE64:AAAA\r\nZZ+/ZZ==\r\n" + folded + "END:VCARD\r\n");
    if (std::string(version) == "2.1") {
      ASSERT_TRUE(file.errors.empty());
      ASSERT_EQ(file.cards.size(), 1u);
      ASSERT_EQ(file.cards[0].properties.size(), 2u);
      EXPECT_EQ(file.cards[0].properties[1].name, "X-LONG");
      EXPECT_EQ(file.cards[0].properties[1].value, "v");
    } else {
      // "ZZ+/ZZ==" is no content line of a 3.0 card.
      ASSERT_EQ(file.errors.size(), 1u);
      EXPECT_EQ(file.errors[0].line, 4);
    }
  }
}

// A large value is not kept, whether its header fits on its first line or is folded too.
TEST(VCardReadTest, LargeValuesAreNotKept) {
  for (std::string photo : {"PHOTO;ENCODING=b;TYPE=JPEG:QUFB\r\n QUFB\r\n QUFB\r\n",
                            "item1.PHOTO;ENCODING=b;TY\r\n PE=JPEG:QUFB\r\n QUFB\r\n"}) {
    SCOPED_TRACE(photo);
    VCardFile file =
        ReadVCards("BEGIN:VCARD\r\nVERSION:3.0\r\n" + photo + "FN:Ann Lee\r\nEND:VCARD\r\n");
    ASSERT_TRUE(file.errors.empty());
    ASSERT_EQ(file.cards.size(), 1u);
    ASSERT_EQ(file.cards[0].properties.size(), 2u);
    EXPECT_EQ(file.cards[0].properties[0].name, "PHOTO");
    EXPECT_EQ(file.cards[0].properties[0].value, "");
    EXPECT_EQ(file.cards[0].properties[1].value, "Ann Lee");
  }
}

// A large quoted-printable value is passed over up to its last soft line break, as a kept
// one is joined: the lines after it are the card's own.
TEST(VCardReadTest, LargeQuotedPrintableValuesEndAtTheirLastSoftBreak) {
  const std::string text =
      "BEGIN:VCARD\r\nVERSION:2.1\r\n"
      "PHOTO;ENCODING=QUOTED-PRINTABLE;TYPE=JPEG:=FF=D8=\r\n=FF=E0=\r\n=00=10\r\n"
      "FN:Ann Lee\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Bo Ek\r\nEND:VCARD\r\n";
  VCardFile file = ReadVCards(text);
  ASSERT_TRUE(file.errors.empty()) << file.errors[0].message;
  ASSERT_EQ(file.cards.size(), 2u);
  ASSERT_EQ(file.cards[0].properties.size(), 2u);
  EXPECT_EQ(file.cards[0].properties[0].name, "PHOTO");
  EXPECT_EQ(file.cards[0].properties[0].value, "");
  EXPECT_EQ(file.cards[0].properties[1].value, "Ann Lee");
  EXPECT_EQ(file.cards[1].properties[0].value, "Bo Ek");
  const std::vector<VCardLine> lines = SplitVCardLines(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(text.substr(lines[2].begin, lines[2].end - lines[2].begin),
            "PHOTO;ENCODING=QUOTED-PRINTABLE;TYPE=JPEG:=FF=D8=\r\n=FF=E0=\r\n=00=10\r\n");
}

TEST(VCardWriteTest, WritesAFramedFoldedVersionThreeCard) {
  VCard card;
  card.properties.push_back(Property("", "N", {}, JoinVCardComponents({"Smith", "Ann"})));
  card.properties.push_back(Property("", "TEL", {{"TYPE", {"HOME", "VOICE"}}}, "416-555-1234"));
  card.properties.push_back(Property("item1", "X-LABEL", {{"X-P", {"a;b"}}}, "v"));
  card.properties.push_back(Property("", "NOTE", {}, EscapeVCardText(std::string(80, 'x'))));
  EXPECT_EQ(WriteVCard(card),
            "BEGIN:VCARD\r\nVERSION:3.0\r\n"
            "N:Smith;Ann\r\n"
            "TEL;TYPE=HOME,VOICE:416-555-1234\r\n"
            "item1.X-LABEL;X-P=\"a;b\":v\r\n"
            "NOTE:" +
                std::string(70, 'x') + "\r\n " + std::string(10, 'x') +
                "\r\n"
                "END:VCARD\r\n");
}

TEST(VCardWriteTest, WrittenCardsReadBackUnchanged) {
  VCard card;
  const std::string note =
      "Line one, with; marks\\ and \xC3\xA9\xE2\x82\xAC\nline two " + std::string(200, 'z');
  card.properties.push_back(Property("", "FN", {}, EscapeVCardText("J\xC3\xB6rg M\xC3\xBCller")));
  card.properties.push_back(Property("", "NOTE", {}, EscapeVCardText(note)));
  card.properties.push_back(Property("g", "X-PHONEDB-KEY", {}, "MULLER"));
  card.properties.push_back(
      Property("", "TEL", {{"TYPE", {"WORK", "VOICE"}}, {"X-Q", {"say \"hi\"\nok"}}}, "1"));
  VCardFile file = ReadVCards(WriteVCard(card) + WriteVCard(card));
  ASSERT_TRUE(file.errors.empty()) << file.errors[0].message;
  ASSERT_EQ(file.cards.size(), 2u);
  for (const VCard& read : file.cards) {
    EXPECT_EQ(read.version, "3.0");
    ASSERT_EQ(read.properties.size(), card.properties.size());
    for (size_t i = 0; i < card.properties.size(); ++i) {
      EXPECT_EQ(read.properties[i].group, card.properties[i].group);
      EXPECT_EQ(read.properties[i].name, card.properties[i].name);
      EXPECT_EQ(read.properties[i].value, card.properties[i].value);
    }
    EXPECT_EQ(UnescapeVCardText(read.properties[1].value), note);
    EXPECT_EQ(read.properties[3].parameters[1].values[0], "say \"hi\"\nok");
  }
}

// Each content line knows its bytes in the text, so that a card can be rewritten with its
// other lines as they were: a byte-order mark and empty lines are in none, a folded line, a
// quoted-printable one with soft breaks and 2.1's base64 lines are in one each.
TEST(VCardLinesTest, EachLineCoversItsOwnBytesAndNoOthers) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::vector<std::string> physical = {
      "BEGIN:VCARD\r\n",
      "VERSION:2.1\r\n",
      "N:Smith;An\r\n na;;;\r\n",
      "NOTE;ENCODING=QUOTED-PRINTABLE:one=\r\ntwo\r\n",
      "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ\r\nSkZJRgAB\r\n",
      "TEL:416 555 1234\n",
      "END:VCARD\r\n",
  };
  std::string text = bom;
  for (const std::string& line : physical) {
    text += line;
    if (line.rfind("PHOTO", 0) == 0) text += "\r\n";  // base64 ends at an empty line
  }
  const std::vector<VCardLine> lines = SplitVCardLines(text);
  ASSERT_EQ(lines.size(), physical.size());
  EXPECT_EQ(lines[0].begin, bom.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(text.substr(lines[i].begin, lines[i].end - lines[i].begin), physical[i]) << i;
  }
  EXPECT_EQ(lines[2].text, "N:Smith;Anna;;;");
  EXPECT_EQ(lines[3].text, "NOTE;ENCODING=QUOTED-PRINTABLE:onetwo");
  EXPECT_EQ(lines[5].text, "TEL:416 555 1234");
}

}  // namespace
}  // namespace phonedb
