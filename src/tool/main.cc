// phonedb-tool: the command-line companion of phonedb.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "platform/system_clock.h"
#include "tool/run_tool.h"

int main(int argc, char** argv) {
  // A write past the file-size limit then fails with EFBIG, which the job reports (and a file
  // it was replacing stays as it was), instead of ending the tool mid-write without a word.
  std::signal(SIGXFSZ, SIG_IGN);
  phonedb::SystemClock clock;
  return phonedb::RunToolCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                     std::cerr, clock);
}
