#include "fault/power_cut_log.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace phonedb::testing {

namespace {

constexpr int64_t kSector = 512;

class LogReader {
 public:
  explicit LogReader(std::string bytes) : bytes_(std::move(bytes)) {}
  bool AtEnd() const { return at_ >= bytes_.size(); }
  bool Number(uint64_t& value, int length) {
    if (at_ + static_cast<size_t>(length) > bytes_.size()) return false;
    value = 0;
    for (int i = length - 1; i >= 0; --i) {
      value = (value << 8) | static_cast<unsigned char>(bytes_[at_ + static_cast<size_t>(i)]);
    }
    at_ += static_cast<size_t>(length);
    return true;
  }
  bool Text(std::string& text) {
    uint64_t length = 0;
    if (!Number(length, 4) || at_ + length > bytes_.size()) return false;
    text = bytes_.substr(at_, length);
    at_ += length;
    return true;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

void Resize(std::string& file, int64_t length) {
  file.resize(static_cast<size_t>(std::max<int64_t>(length, 0)), '\0');
}

void WriteAt(std::string& file, int64_t offset, std::string_view bytes) {
  size_t end = static_cast<size_t>(offset) + bytes.size();
  if (file.size() < end) file.resize(end, '\0');
  std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
}

bool IsNameChange(PowerCutOp op) {
  return op == PowerCutOp::kCreate || op == PowerCutOp::kRename || op == PowerCutOp::kRemove;
}

}  // namespace

std::vector<LoggedCall> ReadPowerCutLog(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  LogReader reader(std::string(std::istreambuf_iterator<char>(in), {}));
  std::vector<LoggedCall> calls;
  while (!reader.AtEnd()) {
    LoggedCall call;
    uint64_t op = 0, file = 0, value = 0;
    if (!reader.Number(op, 1) || !reader.Number(file, 4) || !reader.Number(value, 8) ||
        !reader.Text(call.name) || !reader.Text(call.name2) || !reader.Text(call.data)) {
      return {};
    }
    call.op = static_cast<PowerCutOp>(op);
    call.file = static_cast<uint32_t>(file);
    call.value = static_cast<int64_t>(value);
    calls.push_back(std::move(call));
  }
  return calls;
}

PowerCutStates::PowerCutStates(std::vector<LoggedCall> calls) : calls_(std::move(calls)) {
  const size_t n = calls_.size();
  flushedBy_.assign(n, n);
  std::map<uint32_t, size_t> nextFileFlush;
  size_t nextDirectoryFlush = n;
  for (size_t i = n; i-- > 0;) {
    const LoggedCall& call = calls_[i];
    switch (call.op) {
      case PowerCutOp::kFlushFile:
        nextFileFlush[call.file] = i;
        flushedBy_[i] = 0;
        break;
      case PowerCutOp::kFlushDirectory:
        nextDirectoryFlush = i;
        flushedBy_[i] = 0;
        break;
      case PowerCutOp::kNote:
        flushedBy_[i] = 0;
        break;
      case PowerCutOp::kCreate:
      case PowerCutOp::kRename:
      case PowerCutOp::kRemove:
        flushedBy_[i] = nextDirectoryFlush;
        break;
      default: {
        auto found = nextFileFlush.find(call.file);
        flushedBy_[i] = found == nextFileFlush.end() ? n : found->second;
      }
    }
  }
  int begun = -1;
  int finished = -1;
  for (const LoggedCall& call : calls_) {
    begun_.push_back(begun);
    finished_.push_back(finished);
    if (call.op != PowerCutOp::kNote) continue;
    std::istringstream lines(call.data);
    char what;
    int step;
    while (lines >> what >> step) {
      if (what == 'B') begun = std::max(begun, step);
      if (what == 'E') finished = std::max(finished, step);
    }
  }
  begun_.push_back(begun);
  finished_.push_back(finished);
}

int PowerCutStates::BegunBefore(size_t cut) const {
  return begun_[std::min(cut, calls_.size())];
}

int PowerCutStates::FinishedBefore(size_t cut) const {
  return finished_[std::min(cut, calls_.size())];
}

DirectoryState PowerCutStates::StateAt(size_t cut, Keep keep, std::mt19937& random) const {
  cut = std::min(cut, calls_.size());
  std::bernoulli_distribution even(0.5);
  size_t unflushedNames = 0;
  for (size_t i = 0; i < cut; ++i) {
    unflushedNames += IsNameChange(calls_[i].op) && !Flushed(i, cut);
  }
  size_t namesKept = keep == Keep::kAll ? unflushedNames
                     : keep == Keep::kNone
                         ? 0
                         : std::uniform_int_distribution<size_t>(0, unflushedNames)(random);
  auto kept = [&](size_t i) {
    return Flushed(i, cut) || keep == Keep::kAll || (keep == Keep::kRandom && even(random));
  };
  std::map<std::string, uint32_t> names;
  std::map<uint32_t, std::string> files;
  for (size_t i = 0; i < cut; ++i) {
    const LoggedCall& call = calls_[i];
    std::string& file = files[call.file];
    if (IsNameChange(call.op) && !Flushed(i, cut)) {
      if (namesKept == 0) continue;
      --namesKept;
    }
    switch (call.op) {
      case PowerCutOp::kCreate:
        names[call.name] = call.file;
        files[call.file].clear();
        break;
      case PowerCutOp::kRename:
        if (names.count(call.name) > 0) {
          names[call.name2] = names[call.name];
          names.erase(call.name);
        }
        break;
      case PowerCutOp::kRemove:
        names.erase(call.name);
        break;
      case PowerCutOp::kWrite:
        for (int64_t at = 0; at < static_cast<int64_t>(call.data.size());) {
          int64_t offset = call.value + at;
          int64_t piece = std::min<int64_t>(kSector - offset % kSector,
                                            static_cast<int64_t>(call.data.size()) - at);
          if (kept(i)) WriteAt(file, offset, std::string_view(call.data).substr(at, piece));
          at += piece;
        }
        break;
      case PowerCutOp::kTruncate:
        if (kept(i)) Resize(file, call.value);
        break;
      case PowerCutOp::kReserve:
        if (kept(i) && static_cast<int64_t>(file.size()) < call.value) Resize(file, call.value);
        break;
      default:
        break;
    }
  }
  DirectoryState state;
  for (const auto& [name, file] : names) state[name] = files[file];
  return state;
}

}  // namespace phonedb::testing
