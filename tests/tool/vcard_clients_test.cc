// The vCards the tool writes, read by the programs users read them with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tool/command_runner.h"
#include "tool/vcard.h"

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

}  // namespace
}  // namespace phonedb
