// Whole files at host paths, as given on the command line of tavrin-data
// (ordinary paths, not names typed in TAVRIN's command language).
#pragma once

#include <string>
#include <string_view>

namespace tavrin {

// Reads the whole file. False with a one-line `error` ("cannot read PATH:
// reason") when it cannot be opened or read.
bool read_host_file(const std::string& path, std::string& bytes, std::string& error);

// Whether two paths name one file that exists (the same file after
// following links, or another name of it).
bool same_host_file(const std::string& a, const std::string& b);

// Creates or replaces the file in one step: the bytes go to a temporary
// file in the same folder, which is then renamed to `path`. On any failure
// the temporary file is removed, `path` is as it was, and `error` says why.
// A symbolic link is followed: its target is replaced and the link stays.
// A replaced file's permissions (and group, where the user may) are kept.
bool replace_host_file(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace tavrin
