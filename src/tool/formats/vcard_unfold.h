// The content lines of a vCard file one at a time, unfolded as the vCard reader reads them:
// the continuation lines that start with a blank joined to the line before them, and 2.1's
// quoted-printable soft line breaks and base64 lines; a large value (PHOTO, ...) passed over
// unjoined. A line is handed out as soon as the line after it shows that nothing more joins it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace phonedb {

// The physical lines of a text, one after another; line ends are CR LF, LF or a lone CR. The
// text is searched once for each of the two bytes that end lines, whatever its line ends are.
class VCardPhysicalLines {
 public:
  // One line: its text without its line end, and where the next one starts.
  struct Line {
    std::string_view text;
    size_t next = 0;
  };

  explicit VCardPhysicalLines(std::string_view text) : text_(text) {}

  bool AtEnd() const { return position_ >= text_.size(); }
  size_t Position() const { return position_; }
  // The line at the position, which stays there.
  const Line& Peek();
  // Goes past the line at the position.
  void Skip();

 private:
  // Where a byte next comes in the text, remembered until the reading passes it.
  struct NextByte {
    char byte;
    size_t at = 0;
    bool searched = false;
  };
  size_t From(NextByte& next);

  std::string_view text_;
  size_t position_ = 0;
  std::optional<Line> peeked_;
  NextByte lineFeed_{'\n'};
  NextByte carriageReturn_{'\r'};
};

// A content line after unfolding, the line of the file where it starts (from 1), and where
// its bytes are: from `begin` to `end`, its physical lines with their line ends.
struct VCardLogicalLine {
  std::string_view text;  // lasts until the next line is read
  int line = 0;
  size_t begin = 0;
  size_t end = 0;
};

// Hands out the content lines of a text. A UTF-8 byte order mark at the start and empty
// lines are in no line. A line that nothing joins is a view of the text; the lines joined are
// gathered in one buffer, used again for every line.
class VCardUnfolder {
 public:
  explicit VCardUnfolder(std::string_view text);

  // The next content line; false after the last.
  bool Next(VCardLogicalLine& out);

 private:
  // Joins `piece` to the line, first taking off the line's last character when `softBreak`.
  void Join(std::string_view piece, bool softBreak);

  VCardPhysicalLines lines_;
  size_t offset_ = 0;  // where the lines start in the caller's bytes: after a byte order mark
  int line_ = 0;
  bool version21_ = false;  // the card being read said VERSION:2.1
  std::string_view lineText_;
  bool joined_ = false;  // `lineText_` is `buffer_`
  std::string buffer_;
};

}  // namespace phonedb
