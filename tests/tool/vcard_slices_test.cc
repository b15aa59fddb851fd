// Reading a vCard file a slice at a time gives what reading it whole gives: the same cards and
// the same problems, numbered as in the whole file.
#include "tool/formats/vcard_slices.h"

#include <gtest/gtest.h>

#include <string>

namespace phonedb {
namespace {

std::string Describe(const VCardFile& file) {
  std::string text;
  for (const VCard& card : file.cards) {
    text += "card " + std::to_string(card.number) + " line " + std::to_string(card.line) + " v" +
            card.version + ":";
    for (const VCardProperty& property : card.properties) {
      text += " " + property.group + "." + property.name + "=" + property.value;
    }
    text += "\n";
  }
  for (const VCardError& error : file.errors) {
    text += "error card " + std::to_string(error.card) + " line " + std::to_string(error.line) +
            ": " + error.message + "\n";
  }
  return text;
}

TEST(VCardSlicesTest, SlicesGiveTheCardsAndProblemsOfTheWholeFile) {
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Anna\r\n TEL:4165551234\r\nEND:VCARD\r\n";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"plain cards", card + card + card + card + card},
      {"a byte order mark and blank lines first", "\xEF\xBB\xBF\r\n\r\n" + card + card + card},
      {"lone CR and LF line ends",
       "BEGIN:VCARD\rVERSION:3.0\rFN:A\rEND:VCARD\rBEGIN:VCARD\nFN:B\nEND:VCARD\n" + card},
      {"a card without END", card + "BEGIN:VCARD\r\nFN:Lost\r\n" + card + card},
      {"a line that is no content line", card + "BEGIN:VCARD\r\njunk\r\nEND:VCARD\r\n" + card},
      {"text outside the cards", card + "stray text\r\n" + card + "more\r\n"},
      {"a soft line break before BEGIN",
       card +
           "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nBEGIN:VCARD\r\n"
           "END:VCARD\r\n" +
           card},
      {"BEGIN in other forms", card + "begin:vcard\r\nFN:x\r\nEND:VCARD\r\nitem1.BEGIN:VCARD\r\n" +
                                   "FN:y\r\nEND:VCARD\r\n" + card},
      {"no card", "nothing here\r\n"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    const std::string whole = Describe(ReadVCards(c.text));
    for (size_t perSlice : {1, 2, 3, 100}) {
      VCardFile joined;
      ReadVCardSlices(c.text, perSlice, [&joined](VCardFile& slice) {
        for (VCard& read : slice.cards) joined.cards.push_back(read);
        for (VCardError& error : slice.errors) joined.errors.push_back(error);
      });
      EXPECT_EQ(Describe(joined), whole) << c.name << ", " << perSlice << " a slice";
    }
  }
}

}  // namespace
}  // namespace phonedb
