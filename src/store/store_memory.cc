#include "store/store_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/console.h"
#include "platform/fatal.h"

namespace phonedb {

namespace {

// Bytes left in the piece that holds `address`.
int PieceRest(int address) {
  return StoreMemory::kPieceSize - address % StoreMemory::kPieceSize;
}

std::string Numbers(std::initializer_list<std::pair<const char*, int>> items) {
  std::string text;
  for (const auto& [name, value] : items) {
    text += text.empty() ? "" : ", ";
    text += std::string(name) + " " + std::to_string(value);
  }
  return text;
}

}  // namespace

int DecodeInt16(const unsigned char* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

std::string Int16Bytes(int value) {
  std::string bytes(2, '\0');
  bytes[0] = static_cast<char>(value & 0xFF);
  bytes[1] = static_cast<char>((value >> 8) & 0xFF);
  return bytes;
}

std::string StoreMemory::ExtractString(int address, int length) const {
  if (length < 0) ExtractFailure(address, length, "", length, length);
  std::string result(static_cast<size_t>(length), '\0');
  int remaining = length;
  int chunk = length;
  if (Inside(address, length)) {
    int position = 0;
    int source = address;
    while (remaining > 0 && chunk > 0) {
      chunk = std::min(PieceRest(source), remaining);
      std::memcpy(result.data() + position, bytes_.data() + source, static_cast<size_t>(chunk));
      position += chunk;
      source += chunk;
      remaining -= chunk;
    }
  }
  if (remaining != 0) {
    ExtractFailure(address, length, result.substr(0, static_cast<size_t>(length - remaining)),
                   remaining, chunk);
  }
  return result;
}

void StoreMemory::InsertString(std::string_view text, int address) {
  int length = static_cast<int>(text.size());
  int remaining = length;
  int chunk = length;
  if (Inside(address, length)) {
    int position = 0;
    int destination = address;
    while (remaining > 0 && chunk > 0) {
      chunk = std::min(PieceRest(destination), remaining);
      std::memcpy(bytes_.data() + destination, text.data() + position, static_cast<size_t>(chunk));
      position += chunk;
      destination += chunk;
      remaining -= chunk;
    }
  }
  if (remaining != 0) InsertFailure(address, text, remaining, chunk);
}

void StoreMemory::Blt(int source, int destination, int length) {
  int remaining = length;
  int chunk = remaining;
  if (Inside(source, length) && Inside(destination, length)) {
    if (destination <= source || destination >= source + length) {
      // Steps that never read a byte an earlier step wrote: one copy does the same.
      std::memmove(bytes_.data() + destination, bytes_.data() + source,
                   static_cast<size_t>(length));
      remaining = 0;
    }
    int from = source;
    int to = destination;
    while (remaining > 0 && chunk > 0) {
      chunk = std::min({remaining, PieceRest(from), PieceRest(to)});
      std::memmove(bytes_.data() + to, bytes_.data() + from, static_cast<size_t>(chunk));
      from += chunk;
      to += chunk;
      remaining -= chunk;
    }
  }
  if (remaining != 0) BltFailure(source, destination, length, remaining, chunk);
}

int StoreMemory::Int16At(int address) const {
  if (!Inside(address, 2)) (void)ExtractString(address, 2);
  return DecodeInt16(bytes_.data() + address);
}

void StoreMemory::PutInt16(int value, int address) {
  if (!Inside(address, 2)) InsertString(Int16Bytes(value), address);
  bytes_[static_cast<size_t>(address)] = static_cast<unsigned char>(value & 0xFF);
  bytes_[static_cast<size_t>(address) + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

std::string_view StoreMemory::View(int address, int length) const {
  if (!Inside(address, length)) (void)ExtractString(address, length);
  return {reinterpret_cast<const char*>(bytes_.data()) + address, static_cast<size_t>(length)};
}

void StoreMemory::ExtractFailure(int address, int length, const std::string& filled, int remaining,
                                 int chunk) const {
  diagnostics_.WriteLine(
      {"failure in extract string ", ConsoleNumber(address), ConsoleNumber(length), filled,
       ConsoleNumber(remaining), ConsoleNumber(chunk)},
      LineLayout::kZoned);
  FatalError(
      "failure in extract string: " +
      Numbers(
          {{"address", address}, {"length", length}, {"remaining", remaining}, {"chunk", chunk}}));
}

void StoreMemory::InsertFailure(int address, std::string_view text, int remaining,
                                int chunk) const {
  diagnostics_.WriteLine({"failure in insertstring", ConsoleNumber(address), std::string(text),
                          ConsoleNumber(remaining), ConsoleNumber(chunk)},
                         LineLayout::kZoned);
  FatalError("failure in insertstring: " + Numbers({{"address", address},
                                                    {"length", static_cast<int>(text.size())},
                                                    {"remaining", remaining},
                                                    {"chunk", chunk}}));
}

void StoreMemory::BltFailure(int source, int destination, int length, int remaining,
                             int chunk) const {
  diagnostics_.WriteLine({"failure in blt", ConsoleNumber(source), ConsoleNumber(destination),
                          ConsoleNumber(length), ConsoleNumber(remaining), ConsoleNumber(chunk)},
                         LineLayout::kZoned);
  FatalError("failure in blt: " + Numbers({{"source", source},
                                           {"destination", destination},
                                           {"length", length},
                                           {"remaining", remaining},
                                           {"chunk", chunk}}));
}

}  // namespace phonedb
