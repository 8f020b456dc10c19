// Files at host paths, as given on the command line of tavrin-data
// (ordinary paths, not names typed in TAVRIN's command language), read and
// written a buffer at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace tavrin {

// A file opened for reading, which rewind() reads again from its first
// byte. A read that fails ends the bytes early; error() then says why.
class HostInputFile : public ByteFile {
public:
    bool write(const void*, std::size_t) override { return false; }
    bool flush() override { return true; }
    // "" after reads that all succeeded, else "cannot read PATH: reason".
    virtual const std::string& error() const = 0;
};

// Opens a file for reading. A plain file is read from the disk on every
// pass; anything else that can be read (a pipe, a terminal) gives its bytes
// once, so they are read whole at once and kept for the passes after the
// first. Null, with a one-line `error` ("cannot read PATH: reason"), when
// the file cannot be opened (or is a folder).
std::unique_ptr<HostInputFile> open_host_file(const std::string& path, std::string& error);

// Whether two paths name one file that exists (the same file after
// following links, or another name of it).
bool same_host_file(const std::string& a, const std::string& b);

// The new contents of a file, written before the file is replaced in one
// step: the bytes go to a temporary file in the same folder, which commit()
// renames to the path once they are all written. Without a commit (a
// failure midway) the temporary file is removed and the path is as it was.
// A symbolic link is followed: its target is replaced and the link stays.
// A replaced file's permissions (and group, where the user may) are kept.
class HostFileReplacement final : public ByteFile {
public:
    explicit HostFileReplacement(std::string path) : given_(std::move(path)) {}
    ~HostFileReplacement() override;
    HostFileReplacement(const HostFileReplacement&) = delete;
    HostFileReplacement& operator=(const HostFileReplacement&) = delete;

    // Makes the temporary file. False, with `error` ("cannot write PATH:
    // reason"), when it cannot be made.
    bool open(std::string& error);
    std::size_t read(void*, std::size_t) override { return 0; }
    bool write(const void* data, std::size_t size) override;
    bool rewind() override { return false; }
    bool flush() override;
    // "" while every write has succeeded, else "cannot write PATH: reason"
    // for the first that failed.
    std::string failure() const;
    // Puts the file in place. False, with `error` saying why (the first
    // write that failed, or the replacing itself), when it is not.
    bool commit(std::string& error);

private:
    bool write_buffer();
    void fail(int error_number);

    std::string given_;      // the path as given
    std::string path_;       // the file it names, through links
    std::string folder_;     // its folder, "" or ending in "/"
    std::string stem_;       // the start of its name, for the temporary name
    std::string temporary_;  // the temporary file's name, once it has one
    int fd_ = -1;
    bool unnamed_ = false;  // the temporary file has no name yet
    int failure_ = 0;       // the first error number met
    std::string buffer_;
};

// Creates or replaces the file in one step with HostFileReplacement. On
// any failure the temporary file is removed, `path` is as it was, and
// `error` says why.
bool replace_host_file(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace tavrin
