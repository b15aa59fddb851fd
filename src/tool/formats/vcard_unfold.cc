#include "tool/formats/vcard_unfold.h"

#include <algorithm>
#include <cstring>

#include "tool/formats/vcard_line.h"

namespace phonedb {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How the lines after a logical line's first one join it, beyond the folding of every version.
enum class Joining {
  kFolded,      // only lines that start with a blank
  kSoftBreaks,  // 2.1's quoted-printable: also the line after one that ends in "="
  // 2.1's base64: also every line of base64 characters only, up to an empty line
  kBase64UntilEmpty
};

// How a logical line goes on, from the header of its first line, and whether its value is
// kept (a large one, which can be megabytes long, is then neither joined nor decoded).
struct LineStart {
  Joining joining = Joining::kFolded;
  bool dropsValue = false;
};

LineStart StartOf(const VCardLineHeader& header, bool version21) {
  // A line whose header goes on past its end parses only once joined: its value is kept.
  if (header.fault != VCardLineFault::kNone) return {};
  LineStart start;
  start.dropsValue = IsLargeVCardProperty(header.name);
  if (header.quotedPrintable) {
    start.joining = Joining::kSoftBreaks;
  } else if (version21 && header.base64) {
    start.joining = Joining::kBase64UntilEmpty;
  }
  return start;
}

bool EndsInSoftBreak(std::string_view text) {
  return !text.empty() && text.back() == '=';
}

bool IsBase64Line(std::string_view line) {
  for (char c : line) {
    bool base64 = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '+' || c == '/' || c == '=';
    if (!base64) return false;
  }
  return true;
}

// How a line goes on, read from the header of its first line only when a line after it could
// join it: most lines are followed by a line that starts a property of its own.
class LazyStart {
 public:
  LazyStart(std::string_view first, bool version21) : first_(first), version21_(version21) {}

  LineStart& Get() {
    if (!read_) {
      start_ = StartOf(ReadVCardLineHeader(first_), version21_);
      read_ = true;
    }
    return start_;
  }

 private:
  std::string_view first_;
  bool version21_;
  bool read_ = false;
  LineStart start_;
};

// What the physical line after a logical line is to it.
enum class Piece {
  kSoftBreak,     // joined in place of the "=" the line ends in
  kContinuation,  // joined without its leading blank
  kBase64,        // joined as it is
  kEmpty,         // in no line, but lines after it may still join
  kNextLine,      // the start of the next logical line
};

// `lineText` is the line so far, `lastPiece` the last physical line taken into it: a soft line
// break of a value passed over, and so not joined, is at that one's end.
Piece PieceOf(std::string_view piece, std::string_view lineText, std::string_view lastPiece,
              LazyStart& start) {
  // Either ending in "=" is found without reading the line's header.
  if ((EndsInSoftBreak(lineText) || EndsInSoftBreak(lastPiece)) &&
      start.Get().joining == Joining::kSoftBreaks &&
      EndsInSoftBreak(start.Get().dropsValue ? lastPiece : lineText)) {
    return Piece::kSoftBreak;
  }
  if (!piece.empty() && (piece[0] == ' ' || piece[0] == '\t')) return Piece::kContinuation;
  if (piece.empty()) return Piece::kEmpty;
  if (IsBase64Line(piece) && start.Get().joining == Joining::kBase64UntilEmpty) {
    return Piece::kBase64;
  }
  return Piece::kNextLine;
}

}  // namespace

size_t VCardPhysicalLines::From(NextByte& next) {
  if (!next.searched || next.at < position_) {
    const void* found = std::memchr(text_.data() + position_, next.byte, text_.size() - position_);
    next.at = found == nullptr
                  ? text_.size()
                  : static_cast<size_t>(static_cast<const char*>(found) - text_.data());
    next.searched = true;
  }
  return next.at;
}

const VCardPhysicalLines::Line& VCardPhysicalLines::Peek() {
  if (!peeked_) {
    const size_t end = std::min(From(lineFeed_), From(carriageReturn_));
    size_t next = end;
    if (next < text_.size()) {
      next += (text_[next] == '\r' && next + 1 < text_.size() && text_[next + 1] == '\n') ? 2 : 1;
    }
    peeked_ = Line{text_.substr(position_, end - position_), next};
  }
  return *peeked_;
}

void VCardPhysicalLines::Skip() {
  position_ = Peek().next;
  peeked_.reset();
}

VCardUnfolder::VCardUnfolder(std::string_view text)
    : lines_(text.substr(0, 3) == kByteOrderMark ? text.substr(3) : text),
      offset_(text.substr(0, 3) == kByteOrderMark ? 3 : 0) {}

bool VCardUnfolder::Next(VCardLogicalLine& out) {
  VCardPhysicalLines::Line first;
  do {
    if (lines_.AtEnd()) return false;
    first = lines_.Peek();
    out.begin = offset_ + lines_.Position();
    out.line = ++line_;
    lines_.Skip();
  } while (first.text.empty());
  lineText_ = first.text;
  joined_ = false;
  size_t end = first.next;
  LazyStart start(first.text, version21_);
  std::string_view lastPiece = first.text;
  while (!lines_.AtEnd()) {
    const VCardPhysicalLines::Line& next = lines_.Peek();
    const Piece kind = PieceOf(next.text, lineText_, lastPiece, start);
    if (kind == Piece::kNextLine) break;
    if (kind == Piece::kEmpty) {
      if (start.Get().joining == Joining::kBase64UntilEmpty) start.Get().joining = Joining::kFolded;
    } else {
      lastPiece = kind == Piece::kContinuation ? next.text.substr(1) : next.text;
      if (!start.Get().dropsValue) Join(lastPiece, kind == Piece::kSoftBreak);
      end = next.next;
    }
    ++line_;
    lines_.Skip();
  }
  // Whether the card the next lines belong to says VERSION:2.1, for how its base64 goes on.
  if (lineText_.size() <= 11) {
    if (SameIgnoringCase(lineText_, "BEGIN:VCARD")) version21_ = false;
    if (SameIgnoringCase(lineText_, "VERSION:2.1")) version21_ = true;
  }
  out.text = lineText_;
  out.end = offset_ + end;
  return true;
}

void VCardUnfolder::Join(std::string_view piece, bool softBreak) {
  if (!joined_) {
    buffer_.assign(lineText_);
    joined_ = true;
  }
  if (softBreak) buffer_.pop_back();
  buffer_.append(piece);
  lineText_ = buffer_;
}

}  // namespace phonedb
