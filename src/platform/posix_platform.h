// The real host: standard input and output, the local file system, the
// system clock and the `lp` printer command.
#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace tavrin {

std::unique_ptr<Console> make_posix_console();
std::unique_ptr<FileSystem> make_posix_file_system();
std::unique_ptr<Clock> make_system_clock();

}  // namespace tavrin
