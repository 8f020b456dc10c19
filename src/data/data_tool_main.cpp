// tavrin-data: CSV files in and out of system files (see data_tool.h).
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "data/data_tool.h"

int main(int argc, char** argv) {
    // A write beyond the host's file-size limit (ulimit -f) fails with EFBIG
    // and is told as any other failed write, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv + 1, argv + argc);
    return tavrin::run_data_tool(args, std::cout, std::cerr);
}
