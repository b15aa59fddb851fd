// The console on a real terminal: the program writes into a screen model, and the model is
// drawn with curses whenever the program waits for a key or rings the bell. Code page 437
// bytes are shown as their Unicode characters, the console colours as the terminal's.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/screen_buffer.h"
#include "platform/terminal_transcript.h"

struct screen;  // curses' SCREEN

namespace phonedb {

class TerminalConsole : public Console {
 public:
  TerminalConsole() = default;
  // Gives the terminal back if that has not happened yet.
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Takes over the terminal on standard input and output: full screen, keys unechoed and
  // unbuffered, colours unless NO_COLOR is set, the stop signals and SIGTSTP noted for the
  // key wait, the restore hook of FatalError installed, and the fatal signals armed to give
  // the terminal back before the program dies by them. Answers false with the reason
  // when there is no usable terminal; the console then only keeps its model.
  bool Start(std::string& problem);
  // Shows the model's last state, gives the terminal back as it was and prints again, on the
  // normal screen, the lines the program wrote since it last cleared the screen or waited
  // for a key. Does nothing the second time.
  void Restore();

  void Clear() override;
  void Locate(int row, int column) override;
  void SetColour(int colour) override { model_.SetColour(colour); }
  int Colour() const override { return model_.Colour(); }
  void Write(std::string_view text) override;
  void NewLine() override;
  void NextZone() override;
  // Rings after the terminal shows what was written before it, and keeps the screen so for
  // a moment, the time a console beep takes, so a message rung in can be read.
  void Bell() override;
  void ShowCursor(bool visible, bool thinBar) override { model_.ShowCursor(visible, thinBar); }
  int CursorRow() const override { return model_.CursorRow(); }
  int CursorColumn() const override { return model_.CursorColumn(); }

  // Brings the terminal up to date with the model; nothing to do when the model is unchanged.
  void Present();
  // Present, before the program waits for a key; what is written from here on is what
  // Restore prints again.
  void PrepareForKey();
  // Draws everything afresh, for a terminal whose size has changed.
  void Repaint();
  // For Ctrl+Z: gives the terminal back as Restore does (without printing anything), stops
  // the program until the shell continues it, then takes the terminal over again and
  // repaints it.
  void Suspend();

  bool Started() const { return started_; }
  // The terminal is large enough to show the screen (not only the request for 80x25).
  bool ScreenVisible() const;
  const ScreenBuffer& Model() const { return model_; }
  // The lines Restore would print again now.
  std::vector<std::string> LastLines() const { return transcript_.Lines(); }

 private:
  void StartColours();
  void FindCursorShape();
  // The bytes a fatal signal writes to give the terminal back: attributes, cursor, keypad,
  // cursor shape and the alternate screen, as the terminal description spells them.
  void PrepareFaultReset();
  void Paint();
  void PaintRow(int row, int line);
  void PaintTooSmall();
  void PlaceCursor(int firstRow);
  void ShapeCursor(bool thinBar);
  void PrintTranscript() const;

  ScreenBuffer model_;
  TerminalTranscript transcript_;
  struct screen* screen_ = nullptr;
  bool started_ = false;
  int colours_ = 0;  // 0 (no colour), 8 or 16
  uint64_t shownVersion_ = 0;
  bool shownOnce_ = false;
  int cursorVisibility_ = -1;  // as last given to curses
  bool thinBarShown_ = false;
  const char* setCursorShape_ = nullptr;    // the terminal's Ss capability, if any
  const char* resetCursorShape_ = nullptr;  // its Se
  struct termios shellModes_ {};            // the terminal's modes as the program found them
  std::string faultReset_;
};

}  // namespace phonedb
