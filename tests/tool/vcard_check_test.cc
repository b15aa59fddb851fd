// The check of a vCard file's structure, which builds no card, finds what reading the whole
// file finds of it: the same errors, with their cards and lines, and the same number of cards.
#include <gtest/gtest.h>

#include <string>

#include "tool/formats/vcard.h"

namespace phonedb {
namespace {

std::string Described(const std::vector<VCardError>& errors, size_t cards) {
  std::string text = std::to_string(cards) + " cards\n";
  for (const VCardError& error : errors) {
    text += "card " + std::to_string(error.card) + " line " + std::to_string(error.line) + ": " +
            error.message + "\n";
  }
  return text;
}

TEST(VCardCheckTest, FindsTheErrorsAndCardsOfTheWholeRead) {
  const std::string good = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Good\r\nEND:VCARD\r\n";
  const std::string old = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"no card", "nothing here\r\n"},
      {"good cards", good + "\r\n" + good + good},
      {"a byte order mark and lone line ends",
       "\xEF\xBB\xBF\rBEGIN:VCARD\rFN:A\rEND:VCARD\n" + good},
      {"no END at the end", good + "BEGIN:VCARD\r\nFN:Lost\r\n"},
      {"no END before the next card", "BEGIN:VCARD\r\nFN:Lost\r\n" + good},
      {"no colon", "BEGIN:VCARD\r\nFN Ann\r\nEND:VCARD\r\n" + good},
      {"no name", "BEGIN:VCARD\r\n:Ann\r\nEND:VCARD\r\n"},
      {"no name after a group", "BEGIN:VCARD\r\nitem1.;X=1\r\nEND:VCARD\r\n" + good},
      {"a parameter without a name", "BEGIN:VCARD\r\nTEL;=1 2\r\nEND:VCARD\r\n" + good},
      {"two structure errors in one card", "BEGIN:VCARD\r\nFN Ann\r\njunk\r\nEND:VCARD\r\n" + good},
      {"text outside the cards", "hello\r\n" + good + "stray\r\n" + good + "more\r\n"},
      {"value problems only",
       good + "BEGIN:VCARD\r\nNOTE:M\xFCller\r\nTEL;TYPE=\"home:1\r\nTEL;TYPE=h\xE9:1\r\n"
              "END:VCARD\r\n"},
      {"a folded header", "BEGIN:VCARD\r\nTEL;TY\r\n PE=HOME:1\r\nFN\r\n  Ann\r\nEND:VCARD\r\n"},
      {"a folded frame", "BEG\r\n IN:VCARD\r\nFN:A\r\nEND:VC\r\n ARD\r\n" + good},
      {"frames in other forms",
       "begin:vcard\r\nFN:x\r\nitem1.END:VCARD\r\nBEGIN;X=1:vcard\r\nEnd;Y=2:VCARD\r\n"
       "begin:vcard\r\nend:vcard\r\n" +
           good},
      {"a quoted-printable END", good + "BEGIN:VCARD\r\nEND;ENCODING=QUOTED-PRINTABLE:VC=41RD\r\n"},
      {"an END that is not UTF-8", "BEGIN:VCARD\r\nEND;X=\xFF:VCARD\r\n" + good},
      {"a Latin-1 END", "BEGIN:VCARD\r\nEND;CHARSET=ISO-8859-1:VCARD\r\n" + good},
      {"an END that is not a frame", "BEGIN:VCARD\r\nEND:VCALENDAR\r\n" + good},
      {"a soft line break before BEGIN",
       good + old + "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nBEGIN:VCARD\r\nEND:VCARD\r\n" + good},
      {"soft line breaks over an empty line",
       old + "NOTE;QUOTED-PRINTABLE:a==\r\n\r\nb\r\nEND:VCARD\r\n" + good},
      {"2.1's base64 up to an empty line",
       old + "PHOTO;ENCODING=BASE64:AAAA\r\nZZ+/ZZ==\r\n\r\nQUFB\r\nEND:VCARD\r\n" + good},
      {"3.0's base64 is folded",
       good + "BEGIN:VCARD\r\nPHOTO;ENCODING=b:AAAA\r\nZZ+/ZZ==\r\n" + "END:VCARD\r\n"},
      {"a large value folded over a frame",
       "BEGIN:VCARD\r\nPHOTO;ENCODING=b:QUFB\r\n END:VCARD\r\nEND:VCARD\r\n" + good},
      {"many parameters",
       "BEGIN:VCARD\r\nTEL;A=1;B=2;C=3;D=4;E=5;F=6;G=7;H=8;I=9;A=10;J=\"x,y\":1\r\nEND:VCARD\r\n"},
  };
  for (const Case& c : cases) {
    const VCardFile whole = ReadVCards(c.text);
    const VCardFileCheck check = CheckVCards(c.text);
    EXPECT_EQ(Described(check.errors, static_cast<size_t>(check.cards)),
              Described(whole.errors, whole.cards.size()))
        << c.name;
  }
}

}  // namespace
}  // namespace phonedb
