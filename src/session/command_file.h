// A command file of SUBMIT: lines of text read one at a time.
#pragma once

#include <memory>
#include <string>

#include "platform/file_system.h"

namespace tavrin {

class CommandFile {
public:
    CommandFile(std::unique_ptr<ByteFile> file, std::string name)
        : file_(std::move(file)), name_(std::move(name)) {}
    // The next line without its line end; false at the end of the file.
    // A line that goes on for long is read in bounded steps: until its end
    // is reached, each call gives an empty line (which counts as no line),
    // so that the caller can stop between steps.
    bool read_line(std::string& line);
    // The file's name as given, and the number of the line last read.
    const std::string& name() const { return name_; }
    int line_number() const { return line_number_; }

private:
    bool fill();

    std::unique_ptr<ByteFile> file_;
    std::string name_;
    int line_number_ = 0;
    std::string buffer_;
    std::size_t pos_ = 0;
    bool at_end_ = false;
    std::string partial_;   // the kept start of the line being read
    bool in_line_ = false;  // bytes of a line have been read, not its end
};

}  // namespace tavrin
