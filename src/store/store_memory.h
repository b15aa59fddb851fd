// The store's working memory: 5120 bytes, held as 40 pieces of 128 bytes, in which every byte
// the store handles is read and written. Copies into, out of and within it go piece by piece
// (no step crosses a 128-byte piece boundary) and check at the end that every byte moved; a
// request that cannot be carried out writes a diagnostic line at the console cursor and ends
// the program.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "store/store_diagnostics.h"

namespace phonedb {

class StoreMemory {
 public:
  static constexpr int kPieceSize = 128;
  static constexpr int kPieceCount = 40;
  static constexpr int kSize = kPieceSize * kPieceCount;

  // Addresses of the five 1024-byte areas.
  static constexpr int kIoArea = 0;
  static constexpr int kRecordArea = 1024;
  static constexpr int kScratchArea = 2048;
  static constexpr int kNodeArea = 3072;
  static constexpr int kPartnerArea = 4096;

  // Diagnostic lines go to `diagnostics`.
  explicit StoreMemory(StoreDiagnostics& diagnostics) : diagnostics_(diagnostics) { Clear(); }

  // Sets every byte to zero.
  void Clear() { bytes_.fill(0); }

  // The `length` bytes from `address` on. A range not wholly inside the memory (or a negative
  // length) writes the "failure in extract string " line and ends the program.
  std::string ExtractString(int address, int length) const;

  // Copies all bytes of `text` to the memory from `address` on. A range not wholly inside the
  // memory writes the "failure in insertstring" line and ends the program.
  void InsertString(std::string_view text, int address);

  // Copies `length` bytes from `source` to `destination`, lowest addresses first, one piece
  // step at a time; each step reads its bytes before writing them, so copies to a lower
  // address are exact even when the ranges overlap. A negative length or a range outside the
  // memory writes the "failure in blt" line and ends the program.
  void Blt(int source, int destination, int length);

  // The 16-bit signed integer stored least significant byte first at `address`, and its
  // counterpart; both are 2-byte strings and fail as ExtractString and InsertString do.
  int Int16At(int address) const;
  void PutInt16(int value, int address);

  // Read-only view of `length` bytes from `address`, for comparing keys in place; the range
  // is checked as ExtractString checks it.
  std::string_view View(int address, int length) const;

  // The memory as raw bytes, for the transfers between a file record and the I/O area.
  unsigned char* Data() { return bytes_.data(); }
  const unsigned char* Data() const { return bytes_.data(); }

 private:
  static bool Inside(int address, int length) {
    return address >= 0 && length >= 0 && address <= kSize - length;
  }
  [[noreturn]] void ExtractFailure(int address, int length, const std::string& filled,
                                   int remaining, int chunk) const;
  [[noreturn]] void InsertFailure(int address, std::string_view text, int remaining,
                                  int chunk) const;
  [[noreturn]] void BltFailure(int source, int destination, int length, int remaining,
                               int chunk) const;

  StoreDiagnostics& diagnostics_;
  std::array<unsigned char, kSize> bytes_;
};

// Two bytes holding `value` as a 16-bit two's complement integer, least significant first.
std::string Int16Bytes(int value);

// The 16-bit two's complement integer in bytes[0] and bytes[1], least significant first.
int DecodeInt16(const unsigned char* bytes);

}  // namespace phonedb
