// norrith: the command-line face of the Norrith library.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "Commands.h"

namespace {

// A standard stream that was closed at start must stay unusable: left free,
// its number would go to the next file opened, and output meant for the
// terminal would land in the database being written. /dev/null opened the
// wrong way round holds the place and fails every use, so the closed stream
// is still reported.
void HoldClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            ::dup2(held, fd);
            ::close(held);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardStreams();
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::RunCommandLine(args, cli::Streams{stdin, stdout, stderr});
}
