// The files phones and mail programs write, each in a small hand-written sample in the style
// of its program: every card and row is written, with its name and what it carries, and
// every change is reported.
#include <gtest/gtest.h>

#include <sstream>

#include "support/named_case.h"
#include "tool/formats/vcard.h"
#include "tool/tool_fixture.h"

namespace phonedb::testing {
namespace {

struct ClientCase : NamedCase {
  std::string file;                  // the file's text
  std::string key;                   // the key the entry gets
  std::vector<std::string> stored;   // lines `show KEY` must print
  std::vector<std::string> reports;  // the lines on standard error, after "FILE: "
};

const ClientCase kClientCases[] = {
    {{"Android21QuotedPrintable"},
     "BEGIN:VCARD\r\n"
     "VERSION:2.1\r\n"
     "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg;;;\r\n"
     "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller\r\n"
     "TEL;CELL:+1 416-555-3000\r\n"
     "TEL;HOME:416-555-1000\r\n"
     "TEL;WORK:+47 912 34 567\r\n"
     "EMAIL;HOME:jorg@example.org\r\n"
     "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Caf=C3=A9 Nord=E9\r\n"
     "NOTE;ENCODING=QUOTED-PRINTABLE:Met in Oslo=0D=0Aat the fair, lo=\r\n"
     "ng ago\r\n"
     "ADR;HOME:;;12 Main St;Toronto;ON;M5V 1A1;Canada\r\n"
     "PHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD\r\n"
     "2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4n\r\n"
     "\r\n"
     "END:VCARD\r\n",
     "MULLER",
     {"LAST NAME = M\xC3\xBCller", "FIRST NAME = J\xC3\xB6rg", "BUILDING NO = 12",
      "STREET 1ST NAME = Main St", "CITY = Toronto", "PROVINCE OR STATE = ON",
      "POSTAL CODE = M5V 1A1", "COUNTRY = Canada", "PHONE LINE 1 = 416-555-1000",
      "PHONE LINE 3 = 416-555-3000",
      "MISC = jorg@example.org; work +47 912 34 567; Met in Oslo; at the fair, long ago"},
     {"card 1 (line 1): line 9: ORG: a quoted-printable value that is not UTF-8 (0xE9), left out",
      "card 1 (line 1): left out: PHOTO"}},
    {{"IPhone30ItemGroups"},
     "BEGIN:VCARD\r\n"
     "VERSION:3.0\r\n"
     "PRODID:-//Apple Inc.//iPhone OS 16.0//EN\r\n"
     "N:Appleseed;Jane;;;\r\n"
     "FN:Jane Appleseed\r\n"
     "ORG:Example Corp;Design;\r\n"
     "TITLE:Art Director\r\n"
     "item1.EMAIL;type=INTERNET;type=pref:jane@example.com\r\n"
     "item1.X-ABLabel:_$!<Other>!$_\r\n"
     "TEL;type=CELL;type=VOICE;type=pref:(416) 555-0100\r\n"
     "item2.TEL:+44 20 7946 0958\r\n"
     "item2.X-ABLabel:_$!<Work>!$_\r\n"
     "item3.TEL:416-555-0199\r\n"
     "item3.X-ABLabel:Boat\r\n"
     "item4.ADR;type=HOME;type=pref:;;1 Infinite Loop;Cupertino;CA;95014;United States\r\n"
     "item4.X-ABADR:us\r\n"
     "BDAY:1980-04-01\r\n"
     "END:VCARD\r\n",
     "APPLESEED",
     {"LAST NAME = Appleseed", "FIRST NAME = Jane", "BUILDING NO = 1",
      "STREET 1ST NAME = Infinite Loop", "CITY = Cupertino", "PROVINCE OR STATE = CA",
      "COUNTRY = United States", "POSTAL CODE = 95014", "PHONE LINE 1 = 416-555-0199",
      "PHONE LINE 3 = 416-555-0100",
      "MISC = jane@example.com; work +44 20 7946 0958; Example Corp, Design; Art Director"},
     {"card 1 (line 1): left out: BDAY"}},
    {{"IPhoneCompanyCard"},
     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:Acme Plumbing Ltd\r\nORG:Acme Plumbing Ltd;\r\n"
     "X-ABShowAs:COMPANY\r\nTEL;type=WORK:416-555-0123\r\nEND:VCARD\r\n",
     "ACMEPLUMBI",
     {"LAST NAME = Acme Plumbing Ltd", "PHONE LINE 2 = 416-555-0123"},
     {}},
    {{"GoogleContactsCsv"},
     "Name,Given Name,Additional Name,Family Name,Nickname,Birthday,Notes,Group Membership,"
     "E-mail 1 - Type,E-mail 1 - Value,E-mail 2 - Type,E-mail 2 - Value,Phone 1 - Type,"
     "Phone 1 - Value,Phone 2 - Type,Phone 2 - Value,Address 1 - Type,Address 1 - Formatted,"
     "Address 1 - Street,Address 1 - City,Address 1 - PO Box,Address 1 - Region,"
     "Address 1 - Postal Code,Address 1 - Country,Address 1 - Extended Address,"
     "Organization 1 - Type,Organization 1 - Name,Organization 1 - Title,Website 1 - Type,"
     "Website 1 - Value\r\n"
     "Anna Maria Lee,Anna,Maria,Lee,,,\"Likes tea\nand long walks\",* myContacts,* Home,"
     "anna@example.org,Work,anna.lee@work.example,Mobile,+1 647-555-0123 ::: +33 1 23 45 67 89,"
     "Work Fax,416-555-0177,Home,\"7 Elm Ave\nToronto ON\",7 Elm Ave,Toronto,,ON,M4C 1B2,"
     "Canada,,,Acme,Engineer,Profile,https://example.org/anna\r\n",
     "LEE",
     {"LAST NAME = Lee", "FIRST NAME = Anna", "2ND NAME = Maria", "BUILDING NO = 7",
      "STREET 1ST NAME = Elm Ave", "CITY = Toronto", "PROVINCE OR STATE = ON", "COUNTRY = Canada",
      "POSTAL CODE = M4C 1B2", "PHONE LINE 3 = 647-555-0123", "FAX = 416-555-0177",
      "MISC = anna@example.org; anna.lee@work.example; mobile +33 1 23 45 67 89; Acme; "
      "Engineer; Likes tea; and long walks"},
     {"line 2: left out: Website 1 - Value"}},
    {{"OutlookCsv"},
     "\"Title\",\"First Name\",\"Middle Name\",\"Last Name\",\"Suffix\",\"Company\","
     "\"Department\",\"Job Title\",\"Business Street\",\"Business City\",\"Business State\","
     "\"Business Postal Code\",\"Business Country/Region\",\"Home Street\",\"Home City\","
     "\"Home State\",\"Home Postal Code\",\"Home Country/Region\",\"Business Fax\","
     "\"Business Phone\",\"Home Phone\",\"Mobile Phone\",\"Other Phone\",\"Pager\","
     "\"E-mail Address\",\"E-mail Type\",\"E-mail Display Name\",\"E-mail 2 Address\",\"Notes\"\r\n"
     "\"Mr.\",\"Robert\",\"\",\"O'Neil\",\"Jr.\",\"Northwind Traders\",\"Sales\","
     "\"Sales Manager\",\"1 Harbour Sq\",\"Toronto\",\"ON\",\"M5J 2G8\",\"Canada\",\"\",\"\","
     "\"\",\"\",\"\",\"416-555-0102\",\"(416) 555-0101 x204\",\"905-555-0150\",\"\",\"\",\"\","
     "\"bob@northwind.example\",\"SMTP\",\"Robert O'Neil (bob@northwind.example)\",\"\","
     "\"Prefers e-mail\"\r\n",
     "ONEIL",
     {"LAST NAME = O'Neil", "FIRST NAME = Robert", "BUILDING NO = 1",
      "STREET 1ST NAME = Harbour Sq", "CITY = Toronto", "PROVINCE OR STATE = ON",
      "COUNTRY = Canada", "POSTAL CODE = M5J 2G8", "PHONE LINE 1 = 905-555-0150",
      "FAX = 416-555-0102",
      "MISC = bob@northwind.example; work (416) 555-0101 x204; Northwind Traders; Sales; Sales "
      "Manager; Prefers e-mail"},
     {"line 2: left out: Title, Suffix"}},
    {{"ThunderbirdCsv"},
     "First Name,Last Name,Display Name,Nickname,Primary Email,Secondary Email,Screen Name,"
     "Work Phone,Home Phone,Fax Number,Pager Number,Mobile Number,Home Address,Home Address 2,"
     "Home City,Home State,Home ZipCode,Home Country,Work Address,Work Address 2,Work City,"
     "Work State,Work ZipCode,Work Country,Job Title,Department,Organization,Web Page 1,"
     "Web Page 2,Birth Year,Birth Month,Birth Day,Custom 1,Custom 2,Custom 3,Custom 4,Notes,\n"
     "Chlo\xC3\xA9,Dubois,Chlo\xC3\xA9 Dubois,,chloe@example.fr,,,,+33 6 12 34 56 78,,,"
     "514-555-0142,\"12, rue de la Paix\",Apt 3,Montr\xC3\xA9"
     "al,QC,H2X 1Y4,Canada,,,,,,,,,,https://example.fr,,,,,,,,,,\n",
     "DUBOIS",
     {"LAST NAME = Dubois", "FIRST NAME = Chlo\xC3\xA9", "STREET 1ST NAME = 12, rue de la Paix",
      "APT = 3",
      "CITY = Montr\xC3\xA9"
      "al",
      "PROVINCE OR STATE = QC", "COUNTRY = Canada", "POSTAL CODE = H2X 1Y4",
      "PHONE LINE 3 = 514-555-0142", "MISC = chloe@example.fr; home +33 6 12 34 56 78"},
     {"line 2: left out: Web Page 1"}},
    {{"AbookCsv"},
     "\"Dana Scully\",\"dana@fbi.example,ds@example.org\",\"202-555-0143\",\"Works nights\",\"\"\n",
     "SCULLY",
     {"LAST NAME = Scully", "FIRST NAME = Dana", "PHONE LINE 1 = 202-555-0143",
      "MISC = dana@fbi.example; ds@example.org; Works nights"},
     {}},
    {{"Evolution30"},
     "BEGIN:VCARD\r\n"
     "VERSION:3.0\r\n"
     "UID:pas-id-5A3F1C2B00000001\r\n"
     "X-EVOLUTION-FILE-AS:Nakamura\\, Ken\r\n"
     "FN:Ken Nakamura\r\n"
     "N:Nakamura;Ken;;;\r\n"
     "TEL;TYPE=WORK;TYPE=VOICE:+81 3-1234-5678\r\n"
     "TEL;TYPE=HOME:416 555 0166\r\n"
     "EMAIL;TYPE=WORK;X-EVOLUTION-UI-SLOT=1:ken@example.jp\r\n"
     "ADR;TYPE=WORK:;;2-1 Marunouchi;Chiyoda-ku;Tokyo;100-0005;Japan\r\n"
     "LABEL;TYPE=WORK:2-1 Marunouchi\\nChiyoda-ku\\, Tokyo\\n100-0005\\nJapan\r\n"
     "NOTE:Met at the trade show in Yokohama. Interested in the catalogue\\, the prices f\r\n"
     " or the spring and the samples we promised to send before the end of March.\r\n"
     "X-MOZILLA-HTML:FALSE\r\n"
     "REV:2020-01-02T03:04:05Z\r\n"
     "END:VCARD\r\n",
     "NAKAMURA",
     {"LAST NAME = Nakamura", "FIRST NAME = Ken", "STREET 1ST NAME = 2-1 Marunouchi",
      "CITY = Chiyoda-ku", "PROVINCE OR STATE = Tokyo", "COUNTRY = Japan", "POSTAL CODE = 100-0005",
      "PHONE LINE 1 = 416-555-0166",
      "MISC = ken@example.jp; work +81 3-1234-5678; Met at the trade show in Yokohama. "
      "Interested in the catalogue, the prices for the spring and the"},
     {"card 1 (line 1): left out: LABEL, X-MOZILLA-HTML",
      "card 1 (line 1): NOTE in MISC cut to 97 characters, left out: \"samples we promised to "
      "send before the end of March.\""}},
    {{"VCard40"},
     "BEGIN:VCARD\r\n"
     "VERSION:4.0\r\n"
     "KIND:individual\r\n"
     "FN:Ola Nordmann\r\n"
     "N:Nordmann;Ola;;;\r\n"
     "TEL;VALUE=uri;TYPE=\"cell,voice\":tel:+47-912-34-567\r\n"
     "TEL;VALUE=uri;TYPE=work:tel:+1-212-555-0199;ext=22\r\n"
     "TEL;VALUE=uri;TYPE=home:tel:+1-416-555-0111\r\n"
     "EMAIL;TYPE=work:ola@example.no\r\n"
     "UID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\r\n"
     "END:VCARD\r\n",
     "NORDMANN",
     {"LAST NAME = Nordmann", "FIRST NAME = Ola", "PHONE LINE 1 = 416-555-0111",
      "MISC = ola@example.no; cell +47-912-34-567; work +1-212-555-0199;ext=22"},
     {}},
    {{"TenDigitsOfAnotherCountry"},
     "\xEF\xBB\xBF"
     "BEGIN:VCARD\nVERSION:3.0\nFN:Kim Hansen\nTEL:+45 32 12 34 56\nTEL:0612 345 678\nEND:VCARD\n",
     "HANSEN",
     {"LAST NAME = Hansen", "FIRST NAME = Kim", "MISC = tel +45 32 12 34 56; tel 0612 345 678"},
     {}},
};

class ImportClientTest : public ::testing::TestWithParam<ClientCase> {
 protected:
  CommandResult Import(const std::string& directory, const std::string& text) {
    WriteFile(input, text);
    return RunToolHere({"import", "--directory", directory, input}, clock);
  }

  TempDir dir;
  TempDir files;
  std::string input = files.File("contacts");
  FixedClock clock;
};

TEST_P(ImportClientTest, IsWrittenWithWhatItCarriesAndEveryChangeReported) {
  const ClientCase& c = GetParam();
  CommandResult result = Import(dir.path(), c.file);
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "written 1, updated 0, skipped 0, refused 0\n");
  std::string reports;
  for (const std::string& report : c.reports) {
    reports += "phonedb-tool: " + input + ": " + report + "\n";
  }
  EXPECT_EQ(result.err, reports);
  CommandResult shown = RunToolHere({"show", "--directory", dir.path(), c.key}, clock);
  ASSERT_EQ(shown.exitStatus, 0) << shown.err;
  for (const std::string& line : c.stored) {
    EXPECT_NE(shown.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << shown.out;
  }
  EXPECT_EQ(DirectoryProblemsOf(dir.path()), "");
}

// The vCard export gives back the e-mail addresses and numbers MISC keeps as EMAIL and TEL,
// and importing that export gives back the same entry.
TEST_P(ImportClientTest, ExportGivesBackItsAddressesAndNumbers) {
  const ClientCase& c = GetParam();
  ASSERT_EQ(Import(dir.path(), c.file).exitStatus, 0);
  const std::string exported = files.File("exported.vcf");
  ASSERT_EQ(
      RunToolHere({"export", "--directory", dir.path(), "--format", "vcard", "--output", exported},
                  clock)
          .exitStatus,
      0);
  const std::string card = ReadFile(exported);
  CommandResult shown = RunToolHere({"show", "--directory", dir.path(), c.key}, clock);
  std::istringstream misc(shown.out.substr(shown.out.find("MISC = ") + 7));
  std::string line;
  std::getline(misc, line);
  // Each piece of MISC that is an address or "label number" is a property of its own.
  size_t start = 0;
  while (start < line.size()) {
    size_t end = std::min(line.find("; ", start), line.size());
    std::string piece = line.substr(start, end - start);
    size_t blank = piece.find(' ');
    if (piece.find('@') != std::string::npos) {
      EXPECT_NE(card.find("EMAIL;TYPE=INTERNET:" + piece + "\r\n"), std::string::npos) << card;
    } else if (blank != std::string::npos && blank + 1 < piece.size() &&
               std::string("+(0123456789").find(piece[blank + 1]) != std::string::npos) {
      EXPECT_NE(card.find(":" + EscapeVCardText(piece.substr(blank + 1)) + "\r\n"),
                std::string::npos)
          << piece << "\n"
          << card;
      EXPECT_NE(card.find("\r\nTEL"), std::string::npos) << card;
    }
    start = end + 2;
  }
  TempDir again;
  CommandResult reimported = RunToolHere({"import", "--directory", again.path(), exported}, clock);
  EXPECT_EQ(reimported.exitStatus, 0) << reimported.err;
  EXPECT_EQ(reimported.err, "");
  EXPECT_EQ(StoredRecords(again.path()), StoredRecords(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Clients, ImportClientTest, ::testing::ValuesIn(kClientCases), CaseName());

}  // namespace
}  // namespace phonedb::testing
