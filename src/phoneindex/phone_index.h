// The telephone-number index file "phno2key.txt". (Placeholder: the index is built in its own
// change.)
#pragma once

#include <array>
#include <string>

namespace phonedb {

class PhoneIndex {
 public:
  // `directory` holds the index files; the program passes ".".
  explicit PhoneIndex(std::string directory);

  void AddEntryNumbers(const std::string& key, const std::array<std::string, 4>& numbers);
  void RemoveEntryNumbers(const std::string& key, const std::string& image);

  // Look-up memory of the F6 command.
  std::string lastLookupNumber;
  int lastLookupPosition = 0;

 private:
  std::string directory_;
};

}  // namespace phonedb
