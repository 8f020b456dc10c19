// TAVRIN: an interactive, command-driven program for specialised
// statistical techniques. This file reads the command line and puts the
// session on the real host.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/host_display.h"
#include "platform/posix_platform.h"
#include "session/session.h"

namespace {

const char* const usage =
    "Usage: tavrin [-q] [--work-area N] [FILE]\n"
    "Runs TAVRIN, the command-driven statistics program, at its prompt; with\n"
    "FILE, runs the commands in FILE as SUBMIT does and then ends. Errors met\n"
    "in FILE or in a piped script are also written to standard error as\n"
    "FILE:LINE: message.\n"
    "\n"
    "  -q, --quiet        start without the banner and the graphics adapter lines\n"
    "  --work-area N      a work area of N values instead of 8400, for larger\n"
    "                     data sets: each command's case capacity is N divided\n"
    "                     by the values it keeps per case (LOWESS 5, so\n"
    "                     --work-area 5M smooths 1,000,000 cases); K and M\n"
    "                     mean thousands and millions, up to 2000M\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when the session ends with QUIT or the end of its input, or\n"
    "FILE has run to its end, with no error; 1 when FILE or a piped script met\n"
    "an error (one written to standard error), or FILE cannot be read; 2 for a\n"
    "wrong command line. See tavrin(1).\n";

int usage_error(const std::string& message) {
    std::cerr << "tavrin: " << message << "\n" << usage;
    return 2;
}

// Standard input, output and error that were closed when TAVRIN started are
// opened on /dev/null, so that no file opened later (a report file, the
// active file) takes their numbers and receives the screen's text.
void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tavrin;
    open_closed_standard_descriptors();
    std::string file;
    RunOptions options;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && (arg == "-h" || arg == "--help")) {
            std::cout << usage;
            return 0;
        } else if (!options_done && (arg == "-q" || arg == "--quiet")) {
            options.quiet = true;
        } else if (!options_done && (arg == "-V" || arg == "--version")) {
            std::cout << "tavrin " TAVRIN_VERSION "\n";
            return 0;
        } else if (!options_done && (arg == "--work-area" || arg.starts_with("--work-area="))) {
            std::string_view size;
            if (arg.size() > std::string_view("--work-area").size()) {
                size = arg.substr(std::string_view("--work-area=").size());
            } else if (i + 1 < argc) {
                size = argv[++i];
            } else {
                return usage_error("--work-area needs a size");
            }
            if (!parse_work_area_size(size, options.work_area_cells)) {
                return usage_error("--work-area: '" + std::string(size) +
                                   "' is not a size from 8400 to 2000M values");
            }
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return usage_error("unknown option '" + std::string(arg) + "'");
        } else if (!file.empty()) {
            return usage_error("one command file at most");
        } else {
            file = arg;
            if (file.empty()) return usage_error("an empty file name");
        }
    }
    std::unique_ptr<ByteFile> commands;
    if (!file.empty()) {
        std::string error;
        commands = open_host_path(file, error);
        if (!commands) {
            std::cerr << "tavrin: cannot read " << file << ": " << error << "\n";
            return 1;
        }
    }
    // A printer command that goes away must not take the session with it,
    // nor a file-size limit of the host (ulimit -f): a write beyond it fails
    // with EFBIG and is told as any other failed write.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    auto console = make_posix_console();
    auto files = make_posix_file_system();
    auto clock = make_system_clock();
    auto display = make_host_display();
    Platform host{*console, *files, *clock, *display};
    options.command_file_name = file;
    return run_session(host, std::move(commands), options);
}
