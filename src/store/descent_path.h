// What the latest descent from a table's root to a leaf recorded: for every level the node
// visited, where its scan stopped and the neighbours beside it in its parent. Insertion and
// deletion rework the nodes on it.
#pragma once

#include <array>
#include <string>

namespace phonedb {

struct DescentPath {
  // Sizes the path: path indices run from 0 to kPathLimit + 1, levels from 0 to
  // (kPathLimit + 1) / 2, so the path holds trees whose root is at level 10 or lower.
  static constexpr int kPathLimit = 20;
  static constexpr int kIndexCount = kPathLimit + 2;
  static constexpr int kLevelCount = (kPathLimit + 1) / 2 + 1;
  static constexpr int kHighestLevel = kLevelCount - 1;

  // By path index: 2L is the node the descent visited at level L (held in the node area),
  // 2L + 1 a second node at level L that insertion or deletion brings in beside it (held in
  // the partner area).
  std::array<std::string, kIndexCount> key;  // the key the node's scan stopped at
  std::array<int, kIndexCount> count{};      // the node's entry count
  std::array<int, kIndexCount> block{};      // the node's block number
  std::array<int, kIndexCount> position{};   // the entry the scan stopped at; count when none

  // By level: the path node's neighbours, the children of the entries before and after it in
  // its parent; 0 when none.
  std::array<int, kLevelCount> left{};
  std::array<int, kLevelCount> right{};
};

}  // namespace phonedb
