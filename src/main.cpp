// TAVRIN: an interactive, command-driven program for specialised
// statistical techniques. This file puts the session on the real host.
#include <csignal>

#include "platform/host_display.h"
#include "platform/posix_platform.h"
#include "session/session.h"

int main() {
    using namespace tavrin;
    // A printer command that goes away must not take the session with it.
    std::signal(SIGPIPE, SIG_IGN);
    auto console = make_posix_console();
    auto files = make_posix_file_system();
    auto clock = make_system_clock();
    auto display = make_host_display();
    Platform host{*console, *files, *clock, *display};
    return run_session(host);
}
