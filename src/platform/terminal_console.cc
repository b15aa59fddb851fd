#include "platform/terminal_console.h"

#include <curses.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <utility>

#include "platform/cp437.h"
#include "platform/fatal.h"
#include "platform/fatal_signals.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_view.h"

namespace phonedb {

namespace {

// DECSCUSR 3, a blinking underline: the thin bar at the foot of the cell that the console
// cursor is.
constexpr int kThinBarShape = 3;
constexpr char kTooSmall[] = "Please make the terminal at least 80x25";
// How long the bell keeps the screen as it is. The console's beep lasted about this long,
// and the program replaces a message rung in with the bell (a check refusing a write) as
// soon as it goes on, so without the pause that message would never be seen.
constexpr long kBellHoldMs = 1000;

TerminalConsole* activeConsole = nullptr;

void RestoreActiveConsole() {
  if (activeConsole != nullptr) activeConsole->Restore();
}

// curses' line-drawing stand-in for a character the locale cannot show.
const cchar_t* LineDrawingFor(uint8_t byte) {
  const std::pair<uint8_t, const cchar_t*> drawings[] = {
      {0xDA, WACS_ULCORNER},   {0xBF, WACS_URCORNER},   {0xC0, WACS_LLCORNER},
      {0xD9, WACS_LRCORNER},   {0xC4, WACS_HLINE},      {0xB3, WACS_VLINE},
      {0xC3, WACS_LTEE},       {0xB4, WACS_RTEE},       {0xC2, WACS_TTEE},
      {0xC1, WACS_BTEE},       {0xC5, WACS_PLUS},       {0xC9, WACS_D_ULCORNER},
      {0xBB, WACS_D_URCORNER}, {0xC8, WACS_D_LLCORNER}, {0xBC, WACS_D_LRCORNER},
      {0xCD, WACS_D_HLINE},    {0xBA, WACS_D_VLINE},    {0xB1, WACS_CKBOARD},
      {0xDB, WACS_BLOCK},      {0xF8, WACS_DEGREE},     {0xF1, WACS_PLMINUS}};
  for (const auto& [code, drawing] : drawings) {
    if (code == byte) return drawing;
  }
  return nullptr;
}

// A character the locale shows in one column, or nothing.
bool Showable(char32_t c) {
  return c < 128 || wcwidth(static_cast<wchar_t>(c)) == 1;
}

void MakeCell(uint8_t byte, attr_t attributes, short pair, cchar_t& cell) {
  char32_t c = Cp437ToUnicode(byte);
  const cchar_t* lineDrawing = Showable(c) ? nullptr : LineDrawingFor(byte);
  if (lineDrawing != nullptr) {
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t drawingAttributes = 0;
    short ignoredPair = 0;
    getcchar(lineDrawing, text, &drawingAttributes, &ignoredPair, nullptr);
    setcchar(&cell, text, drawingAttributes | attributes, pair, nullptr);
    return;
  }
  wchar_t text[2] = {Showable(c) ? static_cast<wchar_t>(c) : L'?', L'\0'};
  setcchar(&cell, text, attributes, pair, nullptr);
}

// Waits kBellHoldMs, less when the program is asked to stop meanwhile.
void HoldScreen() {
  struct timespec left = {kBellHoldMs / 1000, (kBellHoldMs % 1000) * 1000000L};
  while (PendingStopSignal() == 0 && nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// raw() takes Ctrl+C from the terminal's signal keys; they are given back so Ctrl+C ends the
// program through the orderly stop, while flow control (Ctrl+S) stays off. Ctrl+\ stays a
// key, as on the console, rather than the terminal's quit: one key that ends the program is
// enough (a SIGQUIT sent to it is still an orderly stop).
void KeepSignalKeys() {
  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_lflag |= ISIG;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
  def_prog_mode();
}

const char* Capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// A capability's bytes without its padding ("$<5>"), as they are written straight to the
// terminal without curses.
std::string Unpadded(const char* capability) {
  std::string bytes;
  for (const char* c = capability; c != nullptr && *c != '\0'; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      const char* end = std::strchr(c, '>');
      if (end != nullptr) {
        c = end;
        continue;
      }
    }
    bytes.push_back(*c);
  }
  return bytes;
}

}  // namespace

TerminalConsole::~TerminalConsole() {
  Restore();
}

bool TerminalConsole::Start(std::string& problem) {
  if (started_) return true;
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    problem = "standard input and output must be a terminal";
    return false;
  }
  // Only the character type: the locale's number and collation rules stay out of the
  // program's texts and files.
  std::setlocale(LC_CTYPE, "");
  if (tcgetattr(STDIN_FILENO, &shellModes_) != 0) {
    problem = "cannot read the terminal's modes";
    return false;
  }
  CatchStopSignals();
  CatchFatalSignals();
  const char* term = std::getenv("TERM");
  std::string termName = term != nullptr ? term : "";
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    problem = "cannot use the terminal type \"" + termName + "\"";
    return false;
  }
  if (Capability("cup") == nullptr) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    problem = "the terminal type \"" + termName + "\" cannot place the cursor";
    return false;
  }
  set_escdelay(KeyDecoder::kEscapeWaitMs);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  KeepSignalKeys();
  StartColours();
  FindCursorShape();
  PrepareFaultReset();
  ArmFatalRestore(STDOUT_FILENO, faultReset_, shellModes_);
  started_ = true;
  activeConsole = this;
  SetRestoreHook(RestoreActiveConsole);
  Repaint();
  return true;
}

void TerminalConsole::StartColours() {
  const char* noColour = std::getenv("NO_COLOR");
  colours_ = 0;
  if ((noColour != nullptr && *noColour != '\0') || !has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS > 16) {
    colours_ = 16;
  } else if (COLORS >= 8 && COLOR_PAIRS > 8) {
    colours_ = 8;
  } else {
    return;
  }
  for (int colour = 0; colour < colours_; ++colour) {
    init_pair(static_cast<short>(colour + 1),
              static_cast<short>(StyleOfColour(colour, colours_).colour), COLOR_BLACK);
  }
}

void TerminalConsole::FindCursorShape() {
  setCursorShape_ = Capability("Ss");
  resetCursorShape_ = Capability("Se");
}

void TerminalConsole::PrepareFaultReset() {
  faultReset_.clear();
  for (const char* name : {"sgr0", "cnorm", "rmkx"}) faultReset_ += Unpadded(Capability(name));
  if (resetCursorShape_ != nullptr) {
    faultReset_ += Unpadded(resetCursorShape_);
  } else if (setCursorShape_ != nullptr) {
    faultReset_ += Unpadded(tiparm(setCursorShape_, 0));
  }
  faultReset_ += Unpadded(Capability("rmcup"));
}

void TerminalConsole::Restore() {
  if (!started_) return;
  DisarmFatalRestore();
  Present();
  ShapeCursor(false);
  started_ = false;
  activeConsole = nullptr;
  SetRestoreHook(nullptr);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  PrintTranscript();
}

void TerminalConsole::PrintTranscript() const {
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (const std::string& line : transcript_.Lines()) {
    std::string out;
    for (char b : line) {
      char32_t c = Cp437ToUnicode(static_cast<uint8_t>(b));
      size_t length = Showable(c) ? std::wcrtomb(bytes, static_cast<wchar_t>(c), &state)
                                  : static_cast<size_t>(-1);
      if (length == static_cast<size_t>(-1)) {
        state = std::mbstate_t{};
        out.push_back('?');
      } else {
        out.append(bytes, length);
      }
    }
    std::fprintf(stdout, "%s\n", out.c_str());
  }
  std::fflush(stdout);
}

void TerminalConsole::Clear() {
  model_.Clear();
  transcript_.Reset();
}

void TerminalConsole::Locate(int row, int column) {
  model_.Locate(row, column);
}

void TerminalConsole::Write(std::string_view text) {
  int row = model_.CursorRow();
  int column = model_.CursorColumn();
  model_.Write(text);
  transcript_.Wrote(text, row, column, model_.CursorRow(), model_.CursorColumn());
}

void TerminalConsole::NewLine() {
  model_.NewLine();
  transcript_.LineEnded();
}

void TerminalConsole::NextZone() {
  int row = model_.CursorRow();
  int column = model_.CursorColumn();
  model_.NextZone();
  int next = model_.CursorColumn();
  if (next > column) {
    transcript_.Wrote(std::string(next - column, ' '), row, column, row, next);
  } else {
    transcript_.LineEnded();
  }
}

void TerminalConsole::Bell() {
  model_.Bell();
  Present();
  if (!started_) return;
  beep();
  HoldScreen();
}

void TerminalConsole::Present() {
  if (!started_ || (shownOnce_ && model_.Version() == shownVersion_)) return;
  Paint();
}

void TerminalConsole::PrepareForKey() {
  Present();
  transcript_.Reset();
}

void TerminalConsole::Repaint() {
  if (!started_) return;
  clearok(curscr, TRUE);
  werase(stdscr);
  Paint();
}

void TerminalConsole::Suspend() {
  if (!started_) {
    SuspendSelf();
    return;
  }
  Present();
  ShapeCursor(false);
  DisarmFatalRestore();
  endwin();
  SuspendSelf();
  ArmFatalRestore(STDOUT_FILENO, faultReset_, shellModes_);
  Repaint();
}

bool TerminalConsole::ScreenVisible() const {
  return started_ && PlaceScreen(LINES, COLS).fits;
}

void TerminalConsole::Paint() {
  ScreenPlacement placement = PlaceScreen(LINES, COLS);
  if (placement.fits) {
    for (int row = placement.firstRow; row <= kScreenRows; ++row) {
      PaintRow(row, row - placement.firstRow);
    }
    PlaceCursor(placement.firstRow);
  } else {
    PaintTooSmall();
  }
  wnoutrefresh(stdscr);
  doupdate();
  shownVersion_ = model_.Version();
  shownOnce_ = true;
}

void TerminalConsole::PaintRow(int row, int line) {
  cchar_t cells[kScreenColumns];
  for (int column = 1; column <= kScreenColumns; ++column) {
    const ScreenCell& cell = model_.Cell(row, column);
    TerminalStyle style = StyleOfColour(cell.colour, colours_);
    short pair = 0;
    if (colours_ > 0) pair = static_cast<short>((cell.colour & (colours_ - 1)) + 1);
    MakeCell(cell.character, style.bold ? A_BOLD : A_NORMAL, pair, cells[column - 1]);
  }
  mvwadd_wchnstr(stdscr, line, 0, cells, kScreenColumns);
}

void TerminalConsole::PaintTooSmall() {
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, kTooSmall, COLS);
  if (cursorVisibility_ != 0) curs_set(0);
  cursorVisibility_ = 0;
}

void TerminalConsole::PlaceCursor(int firstRow) {
  int line = model_.CursorRow() - firstRow;
  wmove(stdscr, line < 0 ? 0 : line, model_.CursorColumn() - 1);
  int visibility = model_.CursorVisible() ? 1 : 0;
  if (visibility != cursorVisibility_) curs_set(visibility);
  cursorVisibility_ = visibility;
  ShapeCursor(model_.CursorVisible() && model_.CursorThinBar());
}

void TerminalConsole::ShapeCursor(bool thinBar) {
  if (thinBar == thinBarShown_ || setCursorShape_ == nullptr) return;
  if (thinBar) {
    putp(tiparm(setCursorShape_, kThinBarShape));
  } else if (resetCursorShape_ != nullptr) {
    putp(resetCursorShape_);
  } else {
    putp(tiparm(setCursorShape_, 0));
  }
  // putp goes through the standard output stream, not curses' own buffer: send it now.
  std::fflush(stdout);
  thinBarShown_ = thinBar;
}

}  // namespace phonedb
