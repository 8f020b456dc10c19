// A command file of SUBMIT: lines of text read one at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace tavrin {

class CommandFile {
public:
    explicit CommandFile(std::unique_ptr<ByteFile> file) : file_(std::move(file)) {}
    // The next line without its line end; false at the end of the file.
    bool read_line(std::string& line);

private:
    bool fill();

    std::unique_ptr<ByteFile> file_;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool at_end_ = false;
};

}  // namespace tavrin
