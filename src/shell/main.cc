// Placeholder entry point until the terminal layer lands: runs on a screen model with keys
// read from standard input.
#include <cstdio>

#include "platform/screen_buffer.h"
#include "shell/application.h"

namespace {

class StdinKeyboard : public phonedb::Keyboard {
 public:
  std::string WaitKey() override {
    int c = std::getchar();
    return c == EOF ? "3" : std::string(1, static_cast<char>(c));
  }
};

class NoPrinter : public phonedb::Printer {
 public:
  void Open() override {}
  bool Send(std::string_view) override { return false; }
  void Close() override {}
};

class FixedClock : public phonedb::Clock {
 public:
  phonedb::SystemDate Today() override { return {"01", "01", "2000"}; }
};

}  // namespace

int main() {
  phonedb::ScreenBuffer screen;
  StdinKeyboard keyboard;
  NoPrinter printer;
  FixedClock clock;
  phonedb::Program program({screen, keyboard, printer, clock, "."});
  return phonedb::RunApplication(program);
}
