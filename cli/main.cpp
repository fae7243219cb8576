/*
 * Program entry: runs the command line on the standard streams and returns its exit code.
 */
#include <cstdio>
#include <iostream>

#include "cli/command_line.h"

int main(int argc, char** argv) {
    return corvex::cli::RunCommandLine(argc, argv, std::cout, std::cerr);
}
