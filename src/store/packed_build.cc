#include "store/packed_build.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/fatal.h"
#include "platform/full_write.h"

namespace phonedb {

namespace {

constexpr int kHeader = RecordStore::kNodeHeaderSize;
constexpr int kSlotSize = 8;
// Blocks written in one call: a store of 32,767 blocks is written in 128 calls.
constexpr size_t kWriteBlocks = 256;

void PutInt16(unsigned char* at, int value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

int IndexCapacity(int keyLength) {
  return (kBlockSize - kHeader) / (keyLength + 2);
}

int LeafCapacity(int keyLength, int recordLength) {
  return (kBlockSize - kHeader) / (keyLength + recordLength);
}

}  // namespace

int64_t PackedBuild::LevelShape::Nodes() const {
  return std::max<int64_t>(1, (entries + capacity - 1) / capacity);
}

int PackedBuild::LevelShape::Size(int64_t node) const {
  int64_t nodes = Nodes();
  int64_t last = entries - capacity * (nodes - 1);
  if (nodes >= 2 && last * 2 < capacity) {
    int64_t shared = capacity + last;
    if (node == nodes - 2) return static_cast<int>(shared - shared / 2);
    if (node == nodes - 1) return static_cast<int>(shared / 2);
  }
  return static_cast<int>(node == nodes - 1 ? last : capacity);
}

int64_t PackedBuild::TableBlocks(int keyLength, int recordLength, int64_t entries) {
  LevelShape level{entries, LeafCapacity(keyLength, recordLength)};
  int64_t blocks = level.Nodes();
  while (level.Nodes() > 1) {
    level = LevelShape{level.Nodes(), IndexCapacity(keyLength)};
    blocks += level.Nodes();
  }
  return blocks;
}

int64_t PackedBuild::MostEntries(int keyLength, int recordLength) {
  // The blocks grow with the entries, so the last count that fits is found by halving.
  int64_t low = 0;
  int64_t high =
      static_cast<int64_t>(RecordStore::kHighestBlock) * LeafCapacity(keyLength, recordLength);
  while (low < high) {
    int64_t middle = low + (high - low + 1) / 2;
    if (1 + TableBlocks(keyLength, recordLength, middle) <= RecordStore::kHighestBlock + 1) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

PackedBuild::PackedBuild(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) FatalSystemError("cannot create", path_);
}

PackedBuild::~PackedBuild() {
  if (fd_ >= 0) ::close(fd_);
}

StoreStatus PackedBuild::BeginTable(int tableNumber, int keyLength, int recordLength,
                                    int64_t entries) {
  if (tableNumber < 1 || tableNumber > RecordStore::kTableLimit ||
      slots_[static_cast<size_t>(tableNumber)].root != 0) {
    return StoreStatus::kNotFound;
  }
  if (keyLength < 0 || recordLength < 0 || (keyLength == 0 && recordLength == 0) ||
      kHeader + keyLength + recordLength > kBlockSize ||
      kHeader + 2 * (keyLength + 2) > kBlockSize) {
    return StoreStatus::kNotFound;
  }
  if (nextBlock_ + TableBlocks(keyLength, recordLength, entries) > RecordStore::kHighestBlock + 1) {
    return StoreStatus::kStoreFull;
  }
  table_ = tableNumber;
  keyLength_ = keyLength;
  recordLength_ = recordLength;
  expected_ = entries;
  added_ = 0;
  leaves_ = LevelShape{entries, LeafCapacity(keyLength, recordLength)};
  leaf_ = 0;
  children_.clear();
  StartLeaf();
  return StoreStatus::kOk;
}

void PackedBuild::StartLeaf() {
  node_.fill(0);
  count_ = 0;
}

void PackedBuild::Add(std::string_view key, std::string_view record) {
  if (added_ >= expected_)
    FatalError("store: a packed table was given more entries than it announced");
  const size_t entrySize = static_cast<size_t>(keyLength_) + static_cast<size_t>(recordLength_);
  unsigned char* entry = node_.data() + kHeader + static_cast<size_t>(count_) * entrySize;
  std::memcpy(entry, key.data(), static_cast<size_t>(keyLength_));
  std::memcpy(entry + keyLength_, record.data(), static_cast<size_t>(recordLength_));
  ++count_;
  ++added_;
  if (count_ == leaves_.Size(leaf_)) {
    PutInt16(node_.data(), count_);
    children_.push_back(
        {std::string(key.substr(0, static_cast<size_t>(keyLength_))), WriteNode(node_.data())});
    ++leaf_;
    StartLeaf();
  }
}

void PackedBuild::EndTable() {
  if (added_ != expected_)
    FatalError("store: a packed table was given fewer entries than it announced");
  int height = 0;
  if (expected_ == 0) {
    // The empty table: a root leaf without entries.
    node_.fill(0);
    children_.push_back({std::string(), WriteNode(node_.data())});
  }
  const int indexSize = keyLength_ + 2;
  while (children_.size() > 1) {
    LevelShape level{static_cast<int64_t>(children_.size()), IndexCapacity(keyLength_)};
    std::vector<Child> parents;
    size_t next = 0;
    for (int64_t n = 0; n < level.Nodes(); ++n) {
      node_.fill(0);
      int count = level.Size(n);
      for (int j = 0; j < count; ++j, ++next) {
        unsigned char* entry = node_.data() + kHeader + static_cast<size_t>(j * indexSize);
        std::memcpy(entry, children_[next].highKey.data(), static_cast<size_t>(keyLength_));
        PutInt16(entry + keyLength_, children_[next].block);
      }
      PutInt16(node_.data(), count);
      parents.push_back({children_[next - 1].highKey, WriteNode(node_.data())});
    }
    children_ = std::move(parents);
    ++height;
  }
  slots_[static_cast<size_t>(table_)] =
      TableSlot{children_.front().block, keyLength_, recordLength_, height};
  children_.clear();
  table_ = 0;
}

int PackedBuild::WriteNode(const unsigned char* node) {
  pending_.append(reinterpret_cast<const char*>(node), kBlockSize);
  if (pending_.size() >= kWriteBlocks * kBlockSize) FlushWrites();
  return static_cast<int>(nextBlock_++);
}

void PackedBuild::FlushWrites() {
  if (pending_.empty()) return;
  if (!WriteFully(fd_, pending_, static_cast<off_t>(pendingFirst_ * kBlockSize))) {
    FatalSystemError("cannot write", path_);
  }
  pendingFirst_ += static_cast<int64_t>(pending_.size() / kBlockSize);
  pending_.clear();
}

void PackedBuild::Finish(bool sync) {
  FlushWrites();
  std::array<unsigned char, kBlockSize> directory{};
  slots_[0] = TableSlot{0, 0, kBlockSize, 0};
  for (int t = 0; t <= RecordStore::kTableLimit; ++t) {
    const TableSlot& slot = slots_[static_cast<size_t>(t)];
    unsigned char* at = directory.data() + static_cast<size_t>(kSlotSize) * static_cast<size_t>(t);
    PutInt16(at, slot.root);
    PutInt16(at + 2, slot.keyLength);
    PutInt16(at + 4, slot.recordLength);
    PutInt16(at + 6, slot.height);
  }
  if (!WriteFully(
          fd_, std::string_view(reinterpret_cast<const char*>(directory.data()), kBlockSize), 0)) {
    FatalSystemError("cannot write", path_);
  }
  if (sync && ::fdatasync(fd_) != 0) FatalSystemError("cannot flush", path_);
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) FatalSystemError("cannot close", path_);
}

}  // namespace phonedb
