#include "platform/terminal_keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard.h"
#include "platform/scripted_terminal_input.h"
#include "support/named_case.h"

namespace phonedb {
namespace {

std::vector<std::string> AllKeys(ScriptedInput& input) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  while (std::optional<std::string> key = decoder.NextKey(input)) keys.push_back(*key);
  return keys;
}

std::string Ext(int scanCode) {
  return ExtendedKey(scanCode);
}
std::string F(int n) {
  return FunctionKey(n);
}

struct SequenceCase : testing::NamedCase {
  const char* bytes;
  std::vector<std::string> keys;
};

class EscapeSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(EscapeSequenceTest, DecodesToKeys) {
  ScriptedInput input;
  input.Bytes(GetParam().bytes);
  EXPECT_EQ(AllKeys(input), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, EscapeSequenceTest,
    ::testing::Values(
        SequenceCase{
            "TmuxHomeEndUnderXterm", "\x1b[1~\x1b[4~", {Ext(scan::kHome), Ext(scan::kEnd)}},
        SequenceCase{"VtEditingKeys",
                     "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[7~\x1b[8~",
                     {Ext(scan::kInsert), Ext(scan::kDelete), Ext(scan::kPageUp),
                      Ext(scan::kPageDown), Ext(scan::kHome), Ext(scan::kEnd)}},
        SequenceCase{"CursorKeysBothModes",
                     "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD\x1b[H\x1bOF",
                     {Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kRight), Ext(scan::kLeft),
                      Ext(scan::kUp), Ext(scan::kDown), Ext(scan::kRight), Ext(scan::kLeft),
                      Ext(scan::kHome), Ext(scan::kEnd)}},
        SequenceCase{"XtermFunctionKeys",
                     "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
                     {F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10)}},
        SequenceCase{"VtFunctionKeys",
                     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[23~\x1b[24~",
                     {F(1), F(2), F(3), F(4), Ext(scan::kF11), Ext(scan::kF12)}},
        SequenceCase{"LinuxConsoleFunctionKeys",
                     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
                     {F(1), F(2), F(3), F(4), F(5)}},
        SequenceCase{"EscDigitIsFunctionKey",
                     "\x1b"
                     "1\x1b"
                     "5\x1b"
                     "9\x1b"
                     "0",
                     {F(1), F(5), F(9), F(10)}},
        SequenceCase{"KeypadInApplicationMode", "\x1bOp\x1bOy\x1bOn\x1bOM", {"0", "9", ".", "\r"}},
        SequenceCase{"UnknownSequencesLeaveNoCharacters",
                     "\x1b[33~\x1b[1;5A\x1b[200~\x1b[?1;2c\x1b[1;3P\x1bO2Px",
                     {"x"}},
        SequenceCase{"AltWithLetterIsDropped",
                     "\x1b"
                     "a"
                     "b",
                     {"b"}},
        SequenceCase{
            "OverlongSequenceIsReadToItsEnd", "\x1b[1111111111111111111111111111111111~3", {"3"}}),
    testing::CaseName());

TEST(KeyDecoderTest, OrdinaryKeysAndTheirAliases) {
  ScriptedInput input;
  input.Bytes("a1 ~").Character(8).Character(127).Code(KEY_BACKSPACE);
  input.Character(10).Character(13).Code(KEY_ENTER).Character(9);
  EXPECT_EQ(AllKeys(input), (std::vector<std::string>{"a", "1", " ", "~", "\x08", "\x08", "\x08",
                                                      "\r", "\r", "\r", "\t"}));
}

TEST(KeyDecoderTest, CursesKeyCodesBecomeScanCodes) {
  ScriptedInput input;
  for (int n = 1; n <= 10; ++n) input.Code(KEY_F(n));
  input.Code(KEY_UP).Code(KEY_DOWN).Code(KEY_LEFT).Code(KEY_RIGHT).Code(KEY_DC);
  input.Code(KEY_HOME).Code(KEY_END).Code(KEY_PPAGE).Code(KEY_NPAGE).Code(KEY_IC);
  input.Code(KEY_FIND).Code(KEY_SELECT).Code(KEY_A1).Code(KEY_C3);
  std::vector<std::string> expected;
  for (int n = 1; n <= 10; ++n) expected.push_back(F(n));
  for (int code : {scan::kUp, scan::kDown, scan::kLeft, scan::kRight, scan::kDelete, scan::kHome,
                   scan::kEnd, scan::kPageUp, scan::kPageDown, scan::kInsert, scan::kHome,
                   scan::kEnd, scan::kHome, scan::kPageDown}) {
    expected.push_back(Ext(code));
  }
  EXPECT_EQ(AllKeys(input), expected);
  EXPECT_EQ(F(1), std::string("\0;", 2));
  EXPECT_EQ(Ext(scan::kDelete), std::string("\0S", 2));
}

TEST(KeyDecoderTest, CodesWithoutAKeyAreDropped) {
  ScriptedInput input;
  input.Code(KEY_F(20)).Code(KEY_MOUSE).Code(KEY_RESIZE).Code(KEY_B2).Character(0).Bytes("z");
  EXPECT_EQ(AllKeys(input), std::vector<std::string>{"z"});
}

TEST(KeyDecoderTest, TypedCharactersBecomeTheirCodePageBytes) {
  ScriptedInput input;
  input.Character(0xE9).Character(0x20AC).Character(0x00DC).Character(0x263A);
  EXPECT_EQ(AllKeys(input), (std::vector<std::string>{"\x82", "\x9A"}));
}

TEST(KeyDecoderTest, LoneEscapeIsEscapeAfterAShortWait) {
  ScriptedInput input;
  input.Bytes("\x1b").Pause().Bytes("3");
  EXPECT_EQ(AllKeys(input), (std::vector<std::string>{"\x1b", "3"}));
  ASSERT_GE(input.waits.size(), 2u);
  EXPECT_EQ(input.waits[1], KeyDecoder::kEscapeWaitMs);
  EXPECT_LE(KeyDecoder::kEscapeWaitMs, 100);
}

TEST(KeyDecoderTest, EscapeTwiceGivesTwoEscapes) {
  ScriptedInput input;
  input.Bytes("\x1b\x1b")
      .Pause()
      .Bytes(
          "\x1b"
          "2");
  EXPECT_EQ(AllKeys(input), (std::vector<std::string>{"\x1b", "\x1b", F(2)}));
}

TEST(KeyDecoderTest, SequenceCutShortIsDroppedAndWhatFollowsCounts) {
  ScriptedInput input;
  input.Bytes("\x1b[1").Pause().Bytes("3");
  EXPECT_EQ(AllKeys(input), std::vector<std::string>{"3"});
}

TEST(KeyDecoderTest, InputThatCannotContinueASequenceIsKept) {
  ScriptedInput input;
  input.Bytes("\x1b[").Code(KEY_UP).Bytes("\x1b[1\r");
  EXPECT_EQ(AllKeys(input), (std::vector<std::string>{Ext(scan::kUp), "\r"}));
}

TEST(KeyDecoderTest, AltWithAKnownKeyIsThatKey) {
  ScriptedInput input;
  input.Bytes("\x1b").Code(KEY_LEFT);
  EXPECT_EQ(AllKeys(input), std::vector<std::string>{Ext(scan::kLeft)});
}

}  // namespace
}  // namespace phonedb
