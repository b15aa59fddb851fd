// What the latest descent from a table's root to a leaf recorded: for every level the node
// visited, where its scan stopped and the neighbours beside it in its parent. Insertion and
// deletion rework the nodes on it.
#pragma once

#include <array>
#include <string>

namespace phonedb {

struct DescentPath {
  // Sizes the path: path indices run from 0 to pathLimit + 1, levels from 0 to
  // (pathLimit + 1) / 2, so the path holds trees whose root is at level 10 or lower.
  static constexpr int pathLimit = 20;
  static constexpr int indexCount = pathLimit + 2;
  static constexpr int levelCount = (pathLimit + 1) / 2 + 1;
  static constexpr int highestLevel = levelCount - 1;

  // By path index: 2L is the node the descent visited at level L (held in the node area),
  // 2L + 1 a second node at level L that insertion or deletion brings in beside it (held in
  // the partner area).
  std::array<std::string, indexCount> key;  // the key the node's scan stopped at
  std::array<int, indexCount> count{};      // the node's entry count
  std::array<int, indexCount> block{};      // the node's block number
  std::array<int, indexCount> position{};   // the entry the scan stopped at; count when none

  // By level: the path node's neighbours, the children of the entries before and after it in
  // its parent; 0 when none.
  std::array<int, levelCount> left{};
  std::array<int, levelCount> right{};
};

}  // namespace phonedb
