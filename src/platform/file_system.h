// Named files as the user types them: upper-case names, "\" as the directory
// separator, extensions appended by the caller. Hosts that tell case apart
// look a name up without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin {

// A file opened for sequential byte reading or writing.
class ByteFile {
public:
    virtual ~ByteFile() = default;
    // Reads up to `size` bytes; returns the number read (0 at the end).
    virtual std::size_t read(void* data, std::size_t size) = 0;
    // Appends bytes; false when the host refused them.
    virtual bool write(const void* data, std::size_t size) = 0;
    // Back to the first byte.
    virtual bool rewind() = 0;
    // Hands what has been written to the host, so that it survives a crash.
    virtual bool flush() = 0;
    // The file's size in bytes, where the host can tell it (0 otherwise): a
    // bound on what a reader will find in it.
    virtual std::uint64_t size() const { return 0; }
    // Keeps only the first `size` bytes written, dropping whatever a failed
    // write left of a line after them (also in any buffer). False when the
    // host refused.
    virtual bool cut_back(std::size_t size) {
        (void)size;
        return false;
    }
};

// A destination of text lines (the printer).
class TextSink {
public:
    virtual ~TextSink() = default;
    virtual bool write(std::string_view text) = 0;
    virtual bool flush() = 0;
    // Ends the output; false when what was written has not reached its
    // destination after all (a printer command that ended with an error).
    virtual bool close() { return flush(); }
};

enum class Existence { absent, present, invalid_name };

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual Existence exists(std::string_view name) = 0;
    // Opens an existing file for reading; null when it cannot be opened.
    virtual std::unique_ptr<ByteFile> open_read(std::string_view name) = 0;
    // Creates the file, or replaces an existing one; null on failure.
    virtual std::unique_ptr<ByteFile> open_write(std::string_view name) = 0;
    // Creates or replaces the file in one step: the bytes go to a temporary
    // file in the same folder, renamed over the file when complete. False
    // when that failed; an existing file is then as it was.
    virtual bool replace(std::string_view name, std::string_view bytes) = 0;
    // Whether a file of this name could be created or replaced now (its
    // folder exists and takes new files; it is no folder itself), without
    // touching anything.
    virtual bool can_replace(std::string_view name) = 0;
    // Removes the file; false when it could not be removed.
    virtual bool remove_file(std::string_view name) = 0;
    // The printer; null when the host has none.
    virtual std::unique_ptr<TextSink> open_printer() = 0;

    // For the line that says why a file was not found: the folder in which a
    // typed name is looked up, as the host names it, and whether there is
    // such a folder. An empty folder when the host cannot tell.
    struct Folder {
        std::string name;
        bool exists = false;
    };
    virtual Folder folder_of(std::string_view name) {
        (void)name;
        return {};
    }
    // Whether the host has a printer command at all (one that is there may
    // still fail to start).
    virtual bool has_printer_command() { return true; }
    // Whether a file that is there cannot be opened because the process or
    // the host has as many files open as it may.
    virtual bool too_many_files_open(std::string_view name) {
        (void)name;
        return false;
    }
};

// True when `name` can be a file name at all: no control characters, no
// blank (the reader turns "/", "," and the other separators of a typed name
// into blanks, so a name with a blank is a typed name cut into words, and a
// file name never holds one), no empty directory or file part, and at most one "." in the file part
// (a name typed with an extension gets a second one appended, which is refused).
bool is_valid_file_name(std::string_view name);

}  // namespace tavrin
