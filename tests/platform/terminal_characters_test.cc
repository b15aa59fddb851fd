#include "platform/terminal_characters.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/scripted_terminal_input.h"
#include "platform/terminal_keys.h"
#include "support/named_case.h"

namespace phonedb {
namespace {

// Runs with the character type of one locale and puts the previous one back.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    usable_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~LocaleScope() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  bool Usable() const { return usable_; }

 private:
  std::string previous_;
  bool usable_ = false;
};

// Every unit the reader gives until the script ends: characters as their values, key codes
// as their negated values.
std::vector<int> AllUnits(ScriptedInput& input) {
  CharacterReader reader(input);
  std::vector<int> units;
  for (TerminalInput unit = reader.Next(-1); unit.kind != TerminalInput::Kind::kNothing;
       unit = reader.Next(-1)) {
    units.push_back(unit.kind == TerminalInput::Kind::kKeyCode ? -unit.value : unit.value);
  }
  return units;
}

struct BytesCase : testing::NamedCase {
  const char* locale;
  std::string bytes;
  std::vector<int> units;
};

class CharacterReaderTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(CharacterReaderTest, GivesTheCharactersAndDropsOnlyWhatMakesNone) {
  LocaleScope locale(GetParam().locale);
  if (!locale.Usable()) GTEST_SKIP() << "no locale " << GetParam().locale;
  ScriptedInput input;
  input.Bytes(GetParam().bytes);
  EXPECT_EQ(AllUnits(input), GetParam().units);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, CharacterReaderTest,
    ::testing::Values(
        BytesCase{"AsciiAndControlsPass", "C.UTF-8", "a\x1b[A\r\x7f", {'a', 27, '[', 'A', 13, 127}},
        BytesCase{"Utf8CharactersOfTwoThreeAndFourBytes",
                  "C.UTF-8",
                  "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80z",
                  {0xE9, 0x65E5, 0x1F600, 'z'}},
        BytesCase{"StrayBytesAreDroppedAlone",
                  "C.UTF-8",
                  "a\xE9"
                  "b\x80\xBF"
                  "c\xFF"
                  "d",
                  {'a', 'b', 'c', 'd'}},
        BytesCase{"CutShortByAnAsciiByteWhichCounts",
                  "C.UTF-8",
                  "\xC3"
                  "i\xE6\x97"
                  "j",
                  {'i', 'j'}},
        BytesCase{"CutShortByAnotherLeadByteWhichStartsAfresh", "C.UTF-8", "\xE6\xC3\xA9", {0xE9}},
        BytesCase{"NoMultibyteLocaleDropsEveryHighByte",
                  "C",
                  "Zo\xC3\xAB"
                  "e\xE9",
                  {'Z', 'o', 'e'}}),
    testing::CaseName());

// The keys of UTF-8 input, the decoder reading through the reader as the terminal keyboard
// does.
struct TypedCase : testing::NamedCase {
  std::string bytes;
  std::vector<std::string> keys;
};

class TypedKeysTest : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedKeysTest, AreTheCodePageBytesOfWhatWasTyped) {
  LocaleScope locale("C.UTF-8");
  if (!locale.Usable()) GTEST_SKIP() << "no locale C.UTF-8";
  ScriptedInput input;
  input.Bytes(GetParam().bytes);
  CharacterReader reader(input);
  KeyDecoder decoder;
  std::vector<std::string> keys;
  while (std::optional<std::string> key = decoder.NextKey(reader)) keys.push_back(*key);
  EXPECT_EQ(keys, GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Typed, TypedKeysTest,
    ::testing::Values(
        TypedCase{"LettersWithAccents",
                  "M\u00FCller \u00D1and\u00FA",
                  {"M", "\x81", "l", "l", "e", "r", " ", "\xA5", "a", "n", "d", "\xA3"}},
        TypedCase{"SignsAndLigatures",
                  "\u00A3\u00DF\u00E6\u00C6\u00B5",
                  {"\x9C", "\xE1", "\x91", "\x92", "\xE6"}},
        TypedCase{"CharactersThePageLacksAreDropped", "\u20AC\u0142x\u201C\u263A", {"x"}},
        TypedCase{"AltWithACharacterIsDropped", "\x1B\u00E9x", {"x"}},
        TypedCase{"EscDigitAfterACharacterIsStillAFunctionKey",
                  "\u00E9\x1B"
                  "8",
                  {"\x82", FunctionKey(8)}},
        TypedCase{"CharacterAfterACutSequenceCounts", "\x1B[\u00E9", {"\x82"}}),
    testing::CaseName());

TEST(CharacterReaderTimingTest, WaitsBrieflyForTheRestOfACharacterAndKeepsWhatCutsItShort) {
  LocaleScope locale("C.UTF-8");
  if (!locale.Usable()) GTEST_SKIP() << "no locale C.UTF-8";
  ScriptedInput input;
  input.Bytes("\xC3").Pause().Bytes("a\xE6\x97").Code(KEY_UP).Bytes("\xC3").Pause().Bytes("\xA9");
  EXPECT_EQ(AllUnits(input), (std::vector<int>{'a', -KEY_UP}));
  ASSERT_GE(input.waits.size(), 2u);
  EXPECT_EQ(input.waits[0], -1);
  EXPECT_EQ(input.waits[1], CharacterReader::kContinuationWaitMs);
}

TEST(CharacterReaderTimingTest, DroppedByteDoesNotEndATimedWait) {
  LocaleScope locale("C.UTF-8");
  if (!locale.Usable()) GTEST_SKIP() << "no locale C.UTF-8";
  ScriptedInput input;
  input.Bytes(
      "\xFF"
      "1");
  CharacterReader reader(input);
  TerminalInput unit = reader.Next(KeyDecoder::kEscapeWaitMs);
  EXPECT_EQ(unit.kind, TerminalInput::Kind::kCharacter);
  EXPECT_EQ(unit.value, '1');
}

}  // namespace
}  // namespace phonedb
