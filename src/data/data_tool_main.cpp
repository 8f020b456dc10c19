// tavrin-data: CSV files in and out of system files (see data_tool.h).
#include <iostream>
#include <string>
#include <vector>

#include "data/data_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tavrin::run_data_tool(args, std::cout, std::cerr);
}
