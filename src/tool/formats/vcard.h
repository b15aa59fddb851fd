// vCard files (RFC 2426 for version 3.0, RFC 6350 for 4.0; the 2.1 forms other programs still
// write are read as well): cards framed by BEGIN:VCARD and END:VCARD, each a list of content
// lines "[group.]NAME[;PARAM=value[,value]...]:value". A line longer than 75 octets is folded
// onto continuation lines that start with a blank; readers unfold them. In text values a
// backslash, comma and semicolon are escaped with a backslash and a line break is "\n";
// structured values (N, ADR) separate their components by unescaped semicolons. A parameter
// value holding ":", ";" or "," is enclosed in double quotes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace phonedb {

struct VCardParameter {
  std::string name;  // upper case
  // The values in order: "TYPE=HOME,VOICE", "TYPE=HOME;TYPE=VOICE" and 4.0's
  // TYPE="home,voice" all give HOME and VOICE (each as written).
  std::vector<std::string> values;
};

struct VCardProperty {
  std::string group;  // as written; empty when the line has none
  std::string name;   // upper case
  std::vector<VCardParameter> parameters;
  // The value as it stands on the unfolded line, escapes included: see UnescapeVCardText
  // and SplitVCardComponents.
  std::string value;
};

// A problem of a file. `card` is the number of the card it belongs to, 0 for text outside
// every card; `line` the line (from 1) where it was found.
struct VCardError {
  int card = 0;
  int line = 0;
  std::string message;
};

struct VCard {
  std::string version;  // the VERSION property's value; empty when the card has none
  // Every property but BEGIN, END and VERSION, in order.
  std::vector<VCardProperty> properties;
  int number = 0;  // from 1, counting every BEGIN:VCARD of the file
  int line = 0;    // the line of its BEGIN:VCARD, from 1
  // The properties left out because their value could not be read, each with its line and
  // as its name and what is wrong: "ORG: a quoted-printable value that is not UTF-8 (0xE9)".
  std::vector<VCardError> problems;
};

struct VCardFile {
  std::vector<VCard> cards;  // the cards whose structure could be read, in file order
  std::vector<VCardError> errors;
};

// Reads every card of `text`. A UTF-8 byte order mark at the start is skipped; line ends are
// CR LF, LF or a lone CR; empty lines are skipped; BEGIN and END are taken in any case.
//
// Errors of the structure leave the card out, and the reading goes on with the next card: a
// line that is neither a content line nor has a name and a colon, a card without END:VCARD
// (before the next BEGIN:VCARD or the end of the file). Text outside the cards is reported
// as card 0. A file with no card at all gives the error "no card in the file".
//
// A property whose value cannot be read costs that property only, named in the card's
// problems: a line with a name and a colon that does not parse (a parameter's quote not
// closed), a value or parameter that is not UTF-8.
//
// 2.1's forms are read as well: a bare parameter is a TYPE value ("TEL;HOME;FAX:") or an
// ENCODING; a quoted-printable value (its soft line breaks joined) is decoded, and a value
// whose CHARSET is ISO-8859-1 (or Windows-1252) converted, and then stands, with its line
// breaks as "\n", without ENCODING and CHARSET; a BASE64 value of a card that says VERSION:2.1
// goes on over the lines of base64 characters only, up to an empty line. PHOTO, LOGO, SOUND and
// KEY keep their parameters but not their values, which are neither decoded nor stored.
VCardFile ReadVCards(std::string_view text);

// Reads `text` as ReadVCards does, one card at a time: hands each card to `card` once its
// END:VCARD is read, and each error to `error` once it is found, both in file order. Only the
// card being read is held, and each line is read as soon as the line after it shows that no
// more joins it.
void ReadVCardsOneByOne(std::string_view text, const std::function<void(VCard&)>& card,
                        const std::function<void(VCardError&)>& error);

// What ReadVCards would find of the structure of `text`, found without building its cards:
// exactly its errors, and the number of cards it would read.
struct VCardFileCheck {
  std::vector<VCardError> errors;
  long cards = 0;
};
VCardFileCheck CheckVCards(std::string_view text);

// One content line of a text as ReadVCards unfolds it (continuation lines joined, and 2.1's
// quoted-printable soft line breaks and base64 lines), and where its bytes are: from `begin`
// to `end`, its physical lines with their line ends. Empty lines and a byte-order mark are in
// no content line. A large value ReadVCards passes over (PHOTO, ...) is not in `text`, but
// its bytes are in the line's.
struct VCardLine {
  std::string text;
  size_t begin = 0;
  size_t end = 0;
};
std::vector<VCardLine> SplitVCardLines(std::string_view text);

// The property of one unfolded content line, read as ReadVCards reads each (a 2.1
// quoted-printable or ISO-8859-1 value decoded, a large value such as PHOTO's left out);
// nothing when it is not a content line or ReadVCards would leave it out.
std::optional<VCardProperty> ReadVCardLine(std::string_view line);

// The card as version 3.0: BEGIN:VCARD, VERSION:3.0, its properties in order (the values
// as they stand, already escaped) and END:VCARD, each line folded and ended by CR LF.
// `version`, `number` and `line` are not written. Parameter values holding ":", ";" or ","
// are quoted; a double quote or line break in one is written as RFC 6868's ^' and ^n.
std::string WriteVCard(const VCard& card);

// One content line (without line end) folded: pieces of at most 75 octets, each ended by
// CR LF, every piece after the first starting with one blank. A UTF-8 character is never
// split between two pieces.
std::string FoldVCardLine(std::string_view line);

// A text escaped for a value: "\" as "\\", "," as "\,", ";" as "\;", a line break (CR LF,
// LF or CR) as "\n".
std::string EscapeVCardText(std::string_view text);

// A value's text with its escapes undone: "\\", "\,", "\;", "\:" give the character,
// "\n" and "\N" a line feed; a backslash before any other character, or at the end, stays.
std::string UnescapeVCardText(std::string_view value);

// The components of a structured value (N, ADR) escaped and joined by ";".
std::string JoinVCardComponents(const std::vector<std::string>& components);

// A structured value split at its unescaped semicolons, each component unescaped. An empty
// value gives one empty component.
std::vector<std::string> SplitVCardComponents(std::string_view value);

// Whether a parameter `name` of the property has `value` among its values, both compared
// without regard to case; a value holding commas counts as the values between them.
bool HasVCardParameter(const VCardProperty& property, std::string_view name,
                       std::string_view value);

}  // namespace phonedb
