// The size of every block of the store file and of every block the journal holds a copy of.
// The store file is a sequence of such blocks; the directory records it (a file of another
// block size is refused at opening).
#pragma once

namespace phonedb {

inline constexpr int kBlockSize = 1024;

}  // namespace phonedb
