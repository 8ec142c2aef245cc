// norrith: the command-line face of the Norrith library.
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::RunCommandLine(args, cli::Streams{stdin, stdout, stderr});
}
