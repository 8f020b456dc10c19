// The real host: standard input and output, the local file system, the
// system clock and the `lp` printer command.
#pragma once

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace tavrin {

std::unique_ptr<Console> make_posix_console();
std::unique_ptr<FileSystem> make_posix_file_system();
// A file at a host path as given on the command line (no name rules, no
// extension, "/" as the separator), for reading. Null, with the reason in
// `error`, when it cannot be opened or is no plain file.
std::unique_ptr<ByteFile> open_host_path(const std::string& path, std::string& error);
std::unique_ptr<Clock> make_system_clock();

}  // namespace tavrin
