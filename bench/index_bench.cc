// The phone-number index against a record-at-a-time version of the same algorithms.
//
// Usage: index_bench [records]   (default 32000, at most 1000000)
//
// Builds an index of that many records by AddEntryNumbers in random order, one number per
// entry. At 1,000, 8,000, 32,000 and the full count (the sizes below it that apply; past 32,767
// records a 16-bit count would have ended the index) it copies the index
// twice and runs, on one copy with PhoneIndex and on the other with the baseline, the same
// additions of new numbers, then looks up every indexed number, then removes entries; the two
// copies must end byte for byte equal. Finally every entry's numbers are removed again, which
// must leave no index file. The baseline does one read or write call per 23-byte record, as the
// file's first design did: a search reads each probe, an addition carries the records after the
// insertion point up one by one, a removal copies the file record by record into phno2key.tmp,
// deletes the index and renames the copy.
//
// The output ends with one line per operation at the full count:
//   add|find|remove <ms per operation> <baseline ms per operation> <speed-up>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "entry/entry_image.h"
#include "entry/text_rules.h"
#include "phoneindex/phone_index.h"

namespace {

using phonedb::IndexFile;
using phonedb::PhoneIndex;

constexpr int kRecord = IndexFile::kRecordLength;
constexpr int kSampleOperations = 40;
constexpr int kDefaultCount = 32000;
constexpr int kMaxCount = 1000000;
const std::string kNone(10, ' ');

[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

// The index algorithms with one system call per record read or written.
class RecordAtATimeIndex {
 public:
  explicit RecordAtATimeIndex(const std::string& directory)
      : path_(directory + "/phno2key.txt"), temporaryPath_(directory + "/phno2key.tmp") {}

  void Add(const std::string& number, const std::string& key) {
    Open();
    if (count_ == 0) {
      WriteRecord(fd_, 1, number + " " + key + "\r\n");
    } else {
      AddTo(number, key);
    }
    Close();
  }

  void Remove(const std::string& number, const std::string& key) {
    Open();
    if (count_ >= 1) RemoveFrom(number, key);
    Close();
  }

  bool Lookup(const std::string& number) {
    Open();
    bool found = false;
    if (count_ >= 1) {
      Find(number);
      found = Number() == number;
    }
    Close();
    return found;
  }

 private:
  void Open() {
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT, 0666);
    if (fd_ < 0) Fail(path_);
    struct stat info;
    fstat(fd_, &info);
    count_ = static_cast<int>((info.st_size + kRecord / 2) / kRecord);
  }

  void Close() {
    close(fd_);
    if (count_ == 0) unlink(path_.c_str());
  }

  std::string ReadRecord(int fd, int position) {
    std::string bytes(kRecord, ' ');
    if (pread(fd, bytes.data(), kRecord, (position - 1) * kRecord) < 0) Fail("read");
    return bytes;
  }

  void WriteRecord(int fd, int position, const std::string& bytes) {
    if (pwrite(fd, bytes.data(), kRecord, (position - 1) * kRecord) != kRecord) Fail("write");
    if (fd == fd_ && position > count_) count_ = position;
  }

  void Read(int position) { current_ = ReadRecord(fd_, position); }
  std::string Number() const { return current_.substr(0, 10); }
  std::string Key() const { return current_.substr(11, 10); }
  bool Holds(const std::string& number, const std::string& key) const {
    return Number() == number && Key() == key;
  }

  int Find(const std::string& k) {
    Read(1);
    if (Number() == k || k < Number()) return 1;
    Read(count_);
    if (Number() == k || k > Number()) return count_;
    int lo = 1, hi = count_, step = (count_ - 1) / 2, position = count_;
    while (Number() != k && hi > lo) {
      position = lo + step;
      Read(position);
      if (k > Number()) lo = position;
      if (k < Number()) hi = position - 1;
      step = std::max(1, (step - 1) / 2);
    }
    return position;
  }

  void AddTo(const std::string& k, const std::string& key) {
    int n = count_;
    int position = Find(k);
    if (Holds(k, key)) return;
    while (Number() >= k && position > 1) Read(--position);
    while (position < n && k >= Number() && !Holds(k, key)) Read(++position);
    if (Holds(k, key)) return;
    std::string carried = k + " " + key + "\r\n";
    if (position == n && k >= Number()) {
      WriteRecord(fd_, n + 1, carried);
      return;
    }
    for (int r = position; r <= n; ++r) {
      std::string displaced = ReadRecord(fd_, r);
      WriteRecord(fd_, r, carried);
      carried = displaced;
    }
    WriteRecord(fd_, n + 1, carried);
  }

  void RemoveFrom(const std::string& k, const std::string& key) {
    int n = count_;
    int position = Find(k);
    while (Number() == k && position > 1) Read(--position);
    if (Number() != k && position < n) Read(++position);
    while (Number() == k && Key() != key && position < n) Read(++position);
    if (!Holds(k, key)) return;
    int temporary = open(temporaryPath_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (temporary < 0) Fail(temporaryPath_);
    int written = 0;
    for (int r = 1; r <= n; ++r) {
      if (r != position) WriteRecord(temporary, ++written, ReadRecord(fd_, r));
    }
    close(temporary);
    close(fd_);
    unlink(path_.c_str());
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) Fail("rename");
    fd_ = open(path_.c_str(), O_RDWR);
    count_ = n - 1;
  }

  std::string path_;
  std::string temporaryPath_;
  int fd_ = -1;
  int count_ = 0;
  std::string current_;
};

struct Entry {
  std::string key;
  std::string number;
};

std::string ImageWith(const std::string& number) {
  std::string image(phonedb::kEntryImageLength + 10, '\0');
  for (int offset : phonedb::kPhoneAreaOffsets) image.replace(offset, 5, "     ");
  image.replace(phonedb::kPhoneAreaOffsets[0], 5, phonedb::NormalizePhoneNumber(number).bytes);
  return image;
}

std::vector<Entry> MakeEntries(int count, std::mt19937_64& random) {
  std::set<std::string> seen;
  std::vector<Entry> entries;
  std::uniform_int_distribution<long long> numbers(1000000000LL, 9999999999LL);
  while (static_cast<int>(entries.size()) < count) {
    std::string number = std::to_string(numbers(random));
    if (number == "3232323232" || !seen.insert(number).second) continue;
    char key[11];
    std::snprintf(key, sizeof key, "E%09zu", entries.size());
    entries.push_back({key, number});
  }
  return entries;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

double MillisecondsPer(int operations, const std::function<void(int)>& operation) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < operations; ++i) operation(i);
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / operations;
}

struct Figures {
  int records = 0;
  double ours[3] = {};
  double baseline[3] = {};
};

void CopyIndex(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::remove_all(to);
  std::filesystem::create_directories(to);
  std::filesystem::copy_file(from / "phno2key.txt", to / "phno2key.txt");
}

void RequireSame(const std::filesystem::path& a, const std::filesystem::path& b,
                 const char* after) {
  if (ReadAll(a / "phno2key.txt") != ReadAll(b / "phno2key.txt")) {
    std::fprintf(stderr, "index_bench: the two indexes differ after %s\n", after);
    std::exit(1);
  }
}

// Additions, look-ups and removals at the index's present size, ours beside the baseline.
Figures Measure(const std::filesystem::path& root, const std::vector<Entry>& indexed,
                const std::vector<Entry>& extra, std::mt19937_64& random) {
  Figures figures;
  figures.records = static_cast<int>(indexed.size());
  std::filesystem::path oursDir = root / "ours", baseDir = root / "baseline";
  CopyIndex(root / "main", oursDir);
  CopyIndex(root / "main", baseDir);
  PhoneIndex ours(oursDir.string());
  RecordAtATimeIndex baseline(baseDir.string());
  int samples = std::min<int>(kSampleOperations, static_cast<int>(extra.size()));

  figures.ours[0] = MillisecondsPer(samples, [&](int i) {
    ours.AddEntryNumbers(extra[i].key, {extra[i].number, kNone, kNone, kNone});
  });
  figures.baseline[0] =
      MillisecondsPer(samples, [&](int i) { baseline.Add(extra[i].number, extra[i].key); });
  RequireSame(oursDir, baseDir, "the additions");

  std::vector<Entry> all(indexed);
  all.insert(all.end(), extra.begin(), extra.begin() + samples);
  int missing = 0;
  figures.ours[1] = MillisecondsPer(static_cast<int>(indexed.size()), [&](int i) {
    IndexFile file = ours.OpenForLookup();
    if (file.FindNumber(indexed[i].number) < 1 || file.Current().number != indexed[i].number) {
      ++missing;
    }
  });
  figures.baseline[1] = MillisecondsPer(static_cast<int>(indexed.size()), [&](int i) {
    if (!baseline.Lookup(indexed[i].number)) ++missing;
  });
  if (missing > 0) {
    std::fprintf(stderr, "index_bench: %d look-ups failed\n", missing);
    std::exit(1);
  }

  std::shuffle(all.begin(), all.end(), random);
  figures.ours[2] = MillisecondsPer(samples, [&](int i) {
    ours.RemoveEntryNumbers(all[i].key, phonedb::ImagePhoneNumbers(ImageWith(all[i].number)));
  });
  figures.baseline[2] =
      MillisecondsPer(samples, [&](int i) { baseline.Remove(all[i].number, all[i].key); });
  RequireSame(oursDir, baseDir, "the removals");
  return figures;
}

const char* const kOperations[3] = {"add", "find", "remove"};

void PrintTable(const std::vector<Figures>& all) {
  std::printf("%8s  %-7s %12s %16s %9s\n", "records", "op", "ms/op", "baseline ms/op", "speed-up");
  for (const Figures& f : all) {
    for (int op = 0; op < 3; ++op) {
      std::printf("%8d  %-7s %12.4f %16.4f %8.1fx\n", f.records, kOperations[op], f.ours[op],
                  f.baseline[op], f.baseline[op] / f.ours[op]);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : kDefaultCount;
  count = std::clamp(count, 1, kMaxCount);
  std::mt19937_64 random(20240511);
  std::vector<Entry> entries = MakeEntries(count + kSampleOperations, random);
  std::vector<Entry> extra(entries.end() - kSampleOperations, entries.end());
  entries.resize(count);

  std::string pattern = (std::filesystem::temp_directory_path() / "index_bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  std::filesystem::path root(pattern);
  std::filesystem::create_directories(root / "main");
  PhoneIndex index((root / "main").string());

  std::vector<int> checkpoints;
  for (int size : {1000, 8000, 32000}) {
    if (size < count) checkpoints.push_back(size);
  }
  checkpoints.push_back(count);

  std::vector<Figures> figures;
  int built = 0;
  double buildMs = 0;
  for (int checkpoint : checkpoints) {
    buildMs += MillisecondsPer(checkpoint - built,
                               [&](int i) {
                                 const Entry& e = entries[built + i];
                                 index.AddEntryNumbers(e.key, {e.number, kNone, kNone, kNone});
                               }) *
               (checkpoint - built);
    built = checkpoint;
    std::vector<Entry> indexed(entries.begin(), entries.begin() + built);
    figures.push_back(Measure(root, indexed, extra, random));
  }

  std::vector<Entry> order(entries);
  std::shuffle(order.begin(), order.end(), random);
  double removeAllMs = MillisecondsPer(count, [&](int i) {
    index.RemoveEntryNumbers(order[i].key, phonedb::ImagePhoneNumbers(ImageWith(order[i].number)));
  });
  bool gone = !std::filesystem::exists(root / "main" / "phno2key.txt");
  std::filesystem::remove_all(root);
  if (!gone) {
    std::fprintf(stderr, "index_bench: removing every entry left an index file\n");
    return 1;
  }

  std::printf("index_bench: %d records, %d sampled additions and removals per size\n", count,
              kSampleOperations);
  std::printf("building %d records: %.4f ms per addition; removing them all: %.4f ms each\n", count,
              buildMs / count, removeAllMs);
  PrintTable(figures);
  const Figures& last = figures.back();
  for (int op = 0; op < 3; ++op) {
    std::printf("%s %.4f %.4f %.1f\n", kOperations[op], last.ours[op], last.baseline[op],
                last.baseline[op] / last.ours[op]);
  }
  return 0;
}
