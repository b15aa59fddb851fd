// The vCards the tool writes, read by the programs users read them with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tool/command_runner.h"
#include "tool/formats/vcard.h"
#include "tool/formats/vcard_entries.h"
#include "tool/tool_fixture.h"

namespace phonedb {
namespace {

namespace fs = std::filesystem;

// Debian's python3 (the one python3-vobject belongs to), whatever python3 PATH finds first.
constexpr const char* kSystemPython = "/usr/bin/python3";

const std::string kNote =
    "Met at the caf\xC3\xA9 in Montr\xC3\xA9"
    "al; likes tea, not coffee.\n"
    "Second line, long enough that the note is folded more than once when it is written "
    "out: \xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC \xC3\xA9\xC3\xA9\xC3\xA9 done";

VCardProperty Text(std::string name, const std::string& text,
                   std::vector<VCardParameter> parameters = {}) {
  return {"", std::move(name), std::move(parameters), EscapeVCardText(text)};
}

// A card with every kind of property the export writes, and characters beyond ASCII.
VCard SampleCard() {
  VCard card;
  card.properties = {
      {"", "UID", {}, "phonedb-MULLER"},
      {"", "N", {}, JoinVCardComponents({"M\xC3\xBCller", "J\xC3\xB6rg", "Anna", "", ""})},
      Text("FN", "J\xC3\xB6rg Anna M\xC3\xBCller"),
      {"",
       "ADR",
       {{"TYPE", {"HOME"}}},
       JoinVCardComponents({"", "Apt 4", "12 Rue Saint-Andr\xC3\xA9",
                            "Montr\xC3\xA9"
                            "al",
                            "QC", "H2X 1Y4", "Canada"})},
      Text("TEL", "514-555-1234", {{"TYPE", {"HOME", "VOICE"}}}),
      Text("TEL", "514-555-2000", {{"TYPE", {"WORK", "VOICE"}}}),
      Text("TEL", "514-555-3000", {{"TYPE", {"CELL", "VOICE"}}}),
      Text("TEL", "514-555-9999", {{"TYPE", {"FAX"}}}),
      Text("NOTE", kNote),
      {"", "REV", {}, "1995-03-15"},
      Text("X-PHONEDB-KEY", "MULLER"),
      Text("X-PHONEDB-ASSOCIATED-KEY", "SMITH"),
  };
  return card;
}

class VCardClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/phonedb-clients-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    fs::create_directory(directory_ / "vdir");
    cardFile_ = directory_ / "vdir" / "muller.vcf";
    std::ofstream(cardFile_, std::ios::binary) << WriteVCard(SampleCard());
  }
  void TearDown() override { fs::remove_all(directory_); }

  fs::path directory_;
  fs::path cardFile_;
};

TEST_F(VCardClientTest, PythonVobjectReadsEveryProperty) {
  if (RunCommand({kSystemPython, "-c", "import vobject"}).exitStatus != 0) {
    GTEST_SKIP() << "python3-vobject is not installed";
  }
  const std::string script = R"(
import sys, vobject
card = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())
n = card.n.value
print('N', n.family, n.given, n.additional, sep='|')
print('FN', card.fn.value, sep='|')
a = card.adr.value
print('ADR', card.adr.params['TYPE'][0], a.extended, a.street, a.city, a.region, a.code,
      a.country, sep='|')
for tel in card.contents['tel']:
    print('TEL', ','.join(tel.params['TYPE']), tel.value, sep='|')
print('NOTE', card.note.value.replace('\n', '<LF>'), sep='|')
print('REV', card.rev.value, sep='|')
print('KEY', card.contents['x-phonedb-key'][0].value, sep='|')
print('AKEY', card.contents['x-phonedb-associated-key'][0].value, sep='|')
)";
  CommandResult result = RunCommand({kSystemPython, "-c", script, cardFile_.string()});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  std::string note = kNote;
  note.replace(note.find('\n'), 1, "<LF>");
  EXPECT_EQ(result.out,
            "N|M\xC3\xBCller|J\xC3\xB6rg|Anna\n"
            "FN|J\xC3\xB6rg Anna M\xC3\xBCller\n"
            "ADR|HOME|Apt 4|12 Rue Saint-Andr\xC3\xA9|Montr\xC3\xA9"
            "al|QC|H2X 1Y4|Canada\n"
            "TEL|HOME,VOICE|514-555-1234\n"
            "TEL|WORK,VOICE|514-555-2000\n"
            "TEL|CELL,VOICE|514-555-3000\n"
            "TEL|FAX|514-555-9999\n"
            "NOTE|" +
                note +
                "\n"
                "REV|1995-03-15\n"
                "KEY|MULLER\n"
                "AKEY|SMITH\n");
}

TEST_F(VCardClientTest, AbookConvertsNameAddressAndNumbers) {
  if (FindProgram("abook").empty()) GTEST_SKIP() << "abook is not installed";
  CommandResult result = RunCommand({"abook", "--convert", "--informat", "vcard", "--infile",
                                     cardFile_.string(), "--outformat", "abook", "--outfile", "-"},
                                    "", "", {"HOME=" + directory_.string()});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  for (std::string_view line :
       {"name=J\xC3\xB6rg Anna M\xC3\xBCller", "address=12 Rue Saint-Andr\xC3\xA9",
        "address2=Apt 4",
        "city=Montr\xC3\xA9"
        "al",
        "state=QC", "zip=H2X 1Y4", "country=Canada", "phone=514-555-1234", "workphone=514-555-2000",
        "mobile=514-555-3000", "fax=514-555-9999"}) {
    EXPECT_NE(result.out.find("\n" + std::string(line) + "\n"), std::string::npos)
        << line << " not in:\n"
        << result.out;
  }
}

// abook writes 2.1-style cards: no VERSION, bare parameters (TEL;HOME:), raw UTF-8.
TEST_F(VCardClientTest, CardsAbookWritesAreRead) {
  if (FindProgram("abook").empty()) GTEST_SKIP() << "abook is not installed";
  const std::vector<std::string> env = {"HOME=" + directory_.string()};
  const std::string native = (directory_ / "addressbook").string();
  ASSERT_EQ(RunCommand({"abook", "--convert", "--informat", "vcard", "--infile", cardFile_.string(),
                        "--outformat", "abook", "--outfile", native},
                       "", "", env)
                .exitStatus,
            0);
  CommandResult written = RunCommand({"abook", "--convert", "--informat", "abook", "--infile",
                                      native, "--outformat", "vcard", "--outfile", "-"},
                                     "", "", env);
  ASSERT_EQ(written.exitStatus, 0) << written.err;
  VCardFile file = ReadVCards(written.out);
  ASSERT_TRUE(file.errors.empty()) << file.errors[0].message << "\n" << written.out;
  ASSERT_EQ(file.cards.size(), 1u) << written.out;
  std::vector<std::string> found;
  for (const VCardProperty& property : file.cards[0].properties) {
    std::string type = HasVCardParameter(property, "TYPE", "HOME")   ? "HOME"
                       : HasVCardParameter(property, "TYPE", "WORK") ? "WORK"
                       : HasVCardParameter(property, "TYPE", "CELL") ? "CELL"
                       : HasVCardParameter(property, "TYPE", "FAX")  ? "FAX"
                                                                     : "";
    std::string line = property.name + "/" + type + ":";
    for (const std::string& part : SplitVCardComponents(property.value)) line += part + "|";
    found.push_back(line);
  }
  for (std::string_view expected :
       {"FN/:J\xC3\xB6rg Anna M\xC3\xBCller|", "TEL/HOME:514-555-1234|", "TEL/WORK:514-555-2000|",
        "TEL/CELL:514-555-3000|", "TEL/FAX:514-555-9999|",
        "ADR/:|Apt 4|12 Rue Saint-Andr\xC3\xA9|Montr\xC3\xA9"
        "al|QC|H2X 1Y4|Canada|"}) {
    EXPECT_NE(std::find(found.begin(), found.end(), expected), found.end())
        << expected << " not in:\n"
        << written.out;
  }
}

TEST_F(VCardClientTest, KhardListsNameAddressAndNumbers) {
  if (FindProgram("khard").empty()) GTEST_SKIP() << "khard is not installed";
  const fs::path config = directory_ / "khard.conf";
  std::ofstream(config) << "[addressbooks]\n[[test]]\npath = " << (directory_ / "vdir").string()
                        << "\n[general]\neditor = /bin/true\nmerge_editor = /bin/true\n";
  const std::vector<std::string> env = {"HOME=" + directory_.string(),
                                        "XDG_CONFIG_HOME=" + directory_.string()};
  auto khard = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"khard", "-c", config.string()});
    CommandResult result = RunCommand(args, "", "", env);
    EXPECT_EQ(result.exitStatus, 0) << args[3] << ": " << result.err;
    return result.out;
  };
  const std::string name = "J\xC3\xB6rg Anna M\xC3\xBCller";
  std::string phones = khard({"phone", "--parsable"});
  for (const std::string& line :
       {"514-555-1234\t" + name + "\tHOME, VOICE", "514-555-2000\t" + name + "\tWORK, VOICE",
        "514-555-3000\t" + name + "\tCELL, VOICE", "514-555-9999\t" + name + "\tFAX"}) {
    EXPECT_NE(phones.find(line + "\n"), std::string::npos) << line << " not in:\n" << phones;
  }
  std::string addresses = khard({"postaddress", "--parsable"});
  for (std::string_view part :
       {"'extended': 'Apt 4'", "'street': '12 Rue Saint-Andr\xC3\xA9'", "'code': 'H2X 1Y4'",
        "'city': 'Montr\xC3\xA9"
        "al'",
        "'region': 'QC'", "'country': 'Canada'"}) {
    EXPECT_NE(addresses.find(part), std::string::npos) << part << " not in:\n" << addresses;
  }
  std::string shown = khard({"show", "--format", "yaml", "M\xC3\xBCller"});
  EXPECT_NE(shown.find("First name: J\xC3\xB6rg\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Last name: M\xC3\xBCller\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Montr\xC3\xA9"
                       "al; likes tea, not coffee."),
            std::string::npos)
      << shown;
}

// The tool's own export of entries written through WriteEntry, read by the same programs,
// and what abook writes from it imported again.
class ExportedCardsClientTest : public VCardClientTest {
 protected:
  void SetUp() override {
    VCardClientTest::SetUp();
    fs::remove(cardFile_);
    testing::WriteEntries(store_.path(), testing::SampleEntries(), clock_);
    CommandResult exported = testing::RunToolBinary(
        {"export", "--directory", store_.path(), "--format", "vcard", "--output", Exported()});
    ASSERT_EQ(exported.exitStatus, 0) << exported.err;
  }
  std::string Exported() const { return (directory_ / "vdir" / "entries.vcf").string(); }
  std::vector<std::string> Env() const { return {"HOME=" + directory_.string()}; }

  testing::TempDir store_;
  testing::FixedClock clock_;
};

const char* const kMullerName = "J\xC3\xB6rg Anna Maria M\xC3\xBCller";

TEST_F(ExportedCardsClientTest, PythonVobjectReadsNamesAddressesAndNumbers) {
  if (RunCommand({kSystemPython, "-c", "import vobject"}).exitStatus != 0) {
    GTEST_SKIP() << "python3-vobject is not installed";
  }
  const std::string script = R"(
import sys, vobject
for card in vobject.readComponents(open(sys.argv[1], encoding='utf-8').read()):
    n = card.n.value
    print('N', n.family, n.given, ','.join(n.additional) if isinstance(n.additional, list)
          else n.additional, card.fn.value, sep='|')
    if 'adr' in card.contents:
        a = card.adr.value
        print('ADR', a.extended, a.street, a.city, a.region, a.code, a.country, sep='|')
    for tel in card.contents.get('tel', []):
        print('TEL', ','.join(tel.params['TYPE']), tel.value, sep='|')
    if 'note' in card.contents:
        print('NOTE', card.note.value, sep='|')
)";
  CommandResult result = RunCommand({kSystemPython, "-c", script, Exported()});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            "N||||KEYONLY\n"
            "N|M\xC3\xBCller|J\xC3\xB6rg|Anna,Maria|" +
                std::string(kMullerName) +
                "\n"
                "ADR|Apt 4|12 Rue Saint-Andr\xC3\xA9 Ave.|Montr\xC3\xA9"
                "al|QC|H2X 1Y4|Canada\n"
                "TEL|HOME,VOICE|514-555-1234\n"
                "TEL|WORK,VOICE|514-555-2000\n"
                "TEL|CELL,VOICE|514-555-3000\n"
                "TEL|FAX|514-555-9999\n"
                "NOTE|Met at the caf\xC3\xA9; likes \"tea\", not coffee.\n"
                "N|Smith|John||John Smith\n"
                "ADR||221 Baker ST.|London|||United Kingdom\n"
                "TEL|HOME,VOICE|416-555-1234\n"
                "NOTE|call after 6\n"
                "N|Zedd|||Zedd\n"
                "ADR||Long Road Drive||||\n"
                "TEL|FAX|416-555-1234\n");
}

TEST_F(ExportedCardsClientTest, AbookReadsNamesAddressesAndNumbers) {
  if (FindProgram("abook").empty()) GTEST_SKIP() << "abook is not installed";
  CommandResult result = RunCommand({"abook", "--convert", "--informat", "vcard", "--infile",
                                     Exported(), "--outformat", "abook", "--outfile", "-"},
                                    "", "", Env());
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  for (std::string line :
       {std::string("name=") + kMullerName, std::string("address=12 Rue Saint-Andr\xC3\xA9 Ave."),
        std::string("address2=Apt 4"),
        std::string("city=Montr\xC3\xA9"
                    "al"),
        std::string("state=QC"), std::string("zip=H2X 1Y4"), std::string("country=Canada"),
        std::string("phone=514-555-1234"), std::string("workphone=514-555-2000"),
        std::string("mobile=514-555-3000"), std::string("fax=514-555-9999"),
        std::string("name=John Smith"), std::string("address=221 Baker ST."),
        std::string("phone=416-555-1234")}) {
    EXPECT_NE(result.out.find("\n" + line + "\n"), std::string::npos) << line << " not in:\n"
                                                                      << result.out;
  }
}

// khard reads an address book as a directory of one card per file (a vdir), as a sync
// program would leave the export.
TEST_F(ExportedCardsClientTest, KhardListsNamesAndNumbers) {
  if (FindProgram("khard").empty()) GTEST_SKIP() << "khard is not installed";
  const std::string all = testing::ReadFile(Exported());
  fs::remove(Exported());
  int cards = 0;
  for (size_t start = 0; start < all.size(); ++cards) {
    size_t end = all.find("END:VCARD\r\n", start) + 11;
    std::ofstream(directory_ / "vdir" / (std::to_string(cards) + ".vcf"), std::ios::binary)
        << all.substr(start, end - start);
    start = end;
  }
  ASSERT_EQ(cards, 4);
  const fs::path config = directory_ / "khard.conf";
  std::ofstream(config) << "[addressbooks]\n[[test]]\npath = " << (directory_ / "vdir").string()
                        << "\n[general]\neditor = /bin/true\nmerge_editor = /bin/true\n";
  std::vector<std::string> env = Env();
  env.push_back("XDG_CONFIG_HOME=" + directory_.string());
  CommandResult result =
      RunCommand({"khard", "-c", config.string(), "phone", "--parsable"}, "", "", env);
  ASSERT_EQ(result.exitStatus, 0) << result.err << result.out;
  for (const std::string& line : {"514-555-1234\t" + std::string(kMullerName) + "\tHOME, VOICE",
                                  "514-555-2000\t" + std::string(kMullerName) + "\tWORK, VOICE",
                                  "514-555-3000\t" + std::string(kMullerName) + "\tCELL, VOICE",
                                  "514-555-9999\t" + std::string(kMullerName) + "\tFAX",
                                  std::string("416-555-1234\tJohn Smith\tHOME, VOICE"),
                                  std::string("416-555-1234\tZedd\tFAX")}) {
    EXPECT_NE(result.out.find(line + "\n"), std::string::npos) << line << " not in:\n"
                                                               << result.out;
  }
  result = RunCommand({"khard", "-c", config.string(), "postaddress", "--parsable"}, "", "", env);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_NE(result.out.find("'street': '12 Rue Saint-Andr\xC3\xA9 Ave.'"), std::string::npos)
      << result.out;
}

// abook's vCards and its csv, written from the export, come back with names and numbers.
// abook writes a double quote inside a csv field as it stands, which no csv reader can take
// apart, so the entries here hold none.
TEST_F(ExportedCardsClientTest, WhatAbookWritesImports) {
  if (FindProgram("abook").empty()) GTEST_SKIP() << "abook is not installed";
  std::vector<testing::SampleEntry> entries = testing::SampleEntries();
  for (testing::SampleEntry& entry : entries) {
    std::replace(entry[29].begin(), entry[29].end(), '"', '\'');
  }
  testing::TempDir quoteless;
  testing::WriteEntries(quoteless.path(), entries, clock_);
  const std::string exported = (directory_ / "quoteless.vcf").string();
  ASSERT_EQ(testing::RunToolBinary({"export", "--directory", quoteless.path(), "--format", "vcard",
                                    "--output", exported})
                .exitStatus,
            0);
  const std::string native = (directory_ / "addressbook").string();
  ASSERT_EQ(RunCommand({"abook", "--convert", "--informat", "vcard", "--infile", exported,
                        "--outformat", "abook", "--outfile", native},
                       "", "", Env())
                .exitStatus,
            0);
  for (const char* format : {"vcard", "csv"}) {
    SCOPED_TRACE(format);
    const std::string written = (directory_ / (std::string("abook.") + format)).string();
    ASSERT_EQ(RunCommand({"abook", "--convert", "--informat", "abook", "--infile", native,
                          "--outformat", format, "--outfile", written},
                         "", "", Env())
                  .exitStatus,
              0);
    testing::TempDir target;
    CommandResult imported =
        testing::RunToolBinary({"import", "--directory", target.path(), written});
    EXPECT_NE(imported.out.find("written 4, updated 0, skipped 0, refused 0"), std::string::npos)
        << imported.out << imported.err;
    CommandResult found = testing::RunToolBinary({"find", "--directory", target.path(), "555"});
    EXPECT_NE(found.out.find("MULLER      J\xC3\xB6rg Anna Maria M\xC3\xBCller          "
                             "514-555-1234"),
              std::string::npos)
        << found.out;
    EXPECT_NE(found.out.find("SMITH       John Smith                      416-555-1234"),
              std::string::npos)
        << found.out;
    EXPECT_EQ(testing::DirectoryProblemsOf(target.path()), "");
  }
}

// The e-mail addresses and numbers MISC keeps come out as EMAIL and TEL that another program
// reads as such, and the rest of MISC as the note.
TEST_F(VCardClientTest, PythonVobjectReadsTheAddressesAndNumbersOfMisc) {
  if (RunCommand({kSystemPython, "-c", "import vobject"}).exitStatus != 0) {
    GTEST_SKIP() << "python3-vobject is not installed";
  }
  EntryTexts texts(34);
  texts[1] = "Nordmann";
  texts[2] = "Ola";
  texts[29] = "ola@example.no; cell +47 912 34 567; work +1-212-555-0199;ext=22; met in Oslo";
  const fs::path file = directory_ / "misc.vcf";
  std::ofstream(file, std::ios::binary) << WriteVCard(CardOfEntry(texts));
  const std::string script = R"(
import sys, vobject
card = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())
for email in card.contents['email']:
    print('EMAIL', email.value, sep='|')
for tel in card.contents['tel']:
    print('TEL', ','.join(tel.params.get('TYPE', [])), tel.value, sep='|')
print('NOTE', card.note.value, sep='|')
)";
  CommandResult result = RunCommand({kSystemPython, "-c", script, file.string()});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out,
            "EMAIL|ola@example.no\n"
            "TEL|CELL|+47 912 34 567\n"
            "TEL|WORK|+1-212-555-0199;ext=22\n"
            "NOTE|met in Oslo\n");
}

}  // namespace
}  // namespace phonedb
