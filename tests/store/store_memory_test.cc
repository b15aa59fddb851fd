// Byte strings in the store's working memory: piece-by-piece copies in, out and within it,
// and the diagnostic line and end of the program for a request it cannot carry out.
#include "store/store_memory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>

#include "form/console_store_diagnostics.h"
#include "platform/fatal.h"
#include "platform/screen_buffer.h"

namespace phonedb {
namespace {

std::string Pattern(int length, int seed) {
  std::string bytes(static_cast<size_t>(length), '\0');
  for (int i = 0; i < length; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(seed + i * 7);
  return bytes;
}

class StoreMemoryTest : public ::testing::Test {
 protected:
  ScreenBuffer screen;
  ConsoleStoreDiagnostics diagnostics{screen};
  StoreMemory memory{diagnostics};
};

TEST_F(StoreMemoryTest, StartsAsFiveThousandOneHundredTwentyZeroBytes) {
  EXPECT_EQ(StoreMemory::kSize, 5120);
  EXPECT_EQ(memory.ExtractString(0, 5120), std::string(5120, '\0'));
}

TEST_F(StoreMemoryTest, EmptyCopiesChangeNothingAndWriteNoDiagnostic) {
  memory.InsertString(Pattern(300, 1), 1000);
  EXPECT_EQ(memory.ExtractString(1000, 0), "");
  memory.InsertString("", 1100);
  memory.Blt(1000, 1150, 0);
  EXPECT_EQ(memory.ExtractString(1000, 300), Pattern(300, 1));
  EXPECT_EQ(screen.TrimmedRow(1), "");
}

TEST_F(StoreMemoryTest, CopiesAcrossPieceBoundariesInAddressOrder) {
  std::string bytes = Pattern(20, 40);
  memory.InsertString(bytes, 120);  // 8 bytes at the end of piece 0, 12 at the start of piece 1
  EXPECT_EQ(memory.ExtractString(120, 20), bytes);
  EXPECT_EQ(memory.ExtractString(120, 8), bytes.substr(0, 8));
  EXPECT_EQ(memory.ExtractString(128, 12), bytes.substr(8));
  // A copy spanning every piece of a whole area, out of step with the pieces.
  std::string area = Pattern(1000, 3);
  memory.InsertString(area, 2100);
  memory.Blt(2100, 4099, 1000);
  EXPECT_EQ(memory.ExtractString(4099, 1000), area);
}

TEST_F(StoreMemoryTest, MovesANodeTwelveBytesRightThroughTheScratchArea) {
  std::string node = Pattern(900, 9);
  memory.InsertString(node, 3072 + 2);
  memory.Blt(3072 + 2, 2048, 900);
  memory.Blt(2048, 3072 + 14, 900);
  EXPECT_EQ(memory.ExtractString(3072 + 14, 900), node);
  EXPECT_EQ(memory.ExtractString(3072 + 2, 12), node.substr(0, 12));
}

TEST_F(StoreMemoryTest, MovesBytesLeftExactlyWhenTheRangesOverlap) {
  std::string node = Pattern(900, 5);
  memory.InsertString(node, 3072 + 14);
  memory.Blt(3072 + 14, 3072 + 2, 900);
  EXPECT_EQ(memory.ExtractString(3072 + 2, 900), node);
}

TEST_F(StoreMemoryTest, ACopyRightOntoItselfRereadsWhatEarlierStepsWrote) {
  // The first step moves 116 bytes (up to the destination's piece end); the second then
  // reads 12 bytes that the first one has already overwritten.
  std::string bytes = Pattern(140, 2);
  memory.InsertString(bytes, 3072);
  memory.Blt(3072, 3084, 140);
  std::string expected =
      bytes.substr(0, 12) + bytes.substr(0, 116) + bytes.substr(104, 12) + bytes.substr(104, 12);
  EXPECT_EQ(memory.ExtractString(3072, 152), expected);
}

// Blt takes shortcuts where they cannot change the result; every copy must still leave the
// memory exactly as the step-by-step copy does: steps that stop at the next piece boundary of
// the source or of the destination, each reading its bytes before writing them.
TEST_F(StoreMemoryTest, EveryCopyEndsAsThePieceByPieceStepsLeaveIt) {
  auto stepwise = [](std::string bytes, int source, int destination, int length) {
    while (length > 0) {
      int chunk = std::min({length, StoreMemory::kPieceSize - source % StoreMemory::kPieceSize,
                            StoreMemory::kPieceSize - destination % StoreMemory::kPieceSize});
      std::string step = bytes.substr(static_cast<size_t>(source), static_cast<size_t>(chunk));
      bytes.replace(static_cast<size_t>(destination), static_cast<size_t>(chunk), step);
      source += chunk;
      destination += chunk;
      length -= chunk;
    }
    return bytes;
  };
  const std::string start = Pattern(StoreMemory::kSize, 11);
  const int places[] = {0, 1, 100, 127, 128, 130, 1024, 2048, 2050, 3072, 3074, 3086, 3200};
  const int lengths[] = {0, 1, 2, 12, 127, 128, 129, 300, 900, 1022, 1024};
  for (int source : places) {
    for (int destination : places) {
      for (int length : lengths) {
        if (source + length > StoreMemory::kSize || destination + length > StoreMemory::kSize) {
          continue;
        }
        memory.InsertString(start, 0);
        memory.Blt(source, destination, length);
        ASSERT_EQ(memory.ExtractString(0, StoreMemory::kSize),
                  stepwise(start, source, destination, length))
            << source << " -> " << destination << ", " << length << " bytes";
      }
    }
  }
}

TEST_F(StoreMemoryTest, HoldsSixteenBitIntegersLeastSignificantByteFirst) {
  memory.InsertString(std::string("\x00\x04", 2), 127);  // across a piece boundary
  EXPECT_EQ(memory.Int16At(127), 1024);
  EXPECT_EQ(memory.ExtractString(127, 2), std::string("\x00\x04", 2));
  const int values[] = {0, 1, 255, 256, 32767, -1, -32768};
  for (int value : values) {
    memory.PutInt16(value, 3000);
    EXPECT_EQ(memory.Int16At(3000), value);
    EXPECT_EQ(memory.ExtractString(3000, 2), Int16Bytes(value));
  }
}

// The restore hook runs just before the program ends: it shows the screen's first rows, where
// the diagnostic line went (the print zones may carry it onto a second row), on standard
// error, as "[row 1|row 2]".
ScreenBuffer* shownScreen = nullptr;
void ShowScreenRows() {
  std::fprintf(stderr, "[%s|%s]\n", shownScreen->TrimmedRow(1).c_str(),
               shownScreen->TrimmedRow(2).c_str());
}

bool FailedExit(int status) {
  return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

class StoreMemoryDeathTest : public StoreMemoryTest {
 protected:
  StoreMemoryDeathTest() {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    shownScreen = &screen;
    SetRestoreHook(ShowScreenRows);
  }
  ~StoreMemoryDeathTest() override { SetRestoreHook(nullptr); }
};

TEST_F(StoreMemoryDeathTest, BltOfNegativeLengthEndsTheProgramAfterItsDiagnosticLine) {
  EXPECT_EXIT(memory.Blt(3074, 2048, -1), FailedExit,
              "\\[failure in blt +3074 +2048 +-1 +-1\\|-1\\]\n"
              "phonedb: failure in blt: source 3074, destination 2048, length -1");
}

TEST_F(StoreMemoryDeathTest, ACopyReachingPastTheMemoryEndsTheProgram) {
  EXPECT_EXIT(memory.ExtractString(5100, 40), FailedExit,
              "\\[failure in extract string +5100 +40 +40\\| 40\\]");
  EXPECT_EXIT(memory.InsertString(std::string(30, 'x'), 5100), FailedExit,
              "\\[failure in insertstring +5100 +x{30}\\| 30 +30\\]");
  EXPECT_EXIT(memory.Blt(4096, 5000, 1024), FailedExit, "\\[failure in blt +4096 +5000 +1024");
  EXPECT_EXIT(memory.Int16At(-1), FailedExit, "failure in extract string");
  EXPECT_EXIT(memory.ExtractString(0, -3), FailedExit, "failure in extract string");
}

}  // namespace
}  // namespace phonedb
