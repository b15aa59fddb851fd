// phonedb-tool: the command-line companion of phonedb.
#include <iostream>
#include <string>
#include <vector>

#include "platform/system_clock.h"
#include "tool/run_tool.h"

int main(int argc, char** argv) {
  phonedb::SystemClock clock;
  return phonedb::RunToolCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                     std::cerr, clock);
}
