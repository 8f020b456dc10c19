// The active file chosen by USE, the output system file named by SAVE, and
// the variable listing both USE and NAMES show.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/system_file.h"
#include "output/screen.h"
#include "platform/file_system.h"

namespace tavrin {

struct ActiveFile {
    std::unique_ptr<SystemFileReader> reader;  // null: no active file
    std::string name;                          // as typed, without ".SYS"
    SystemFileHeader header;

    bool is_open() const { return reader != nullptr; }
    void close() { reader.reset(); }
};

enum class UseResult { opened, no_such_file, not_rectangular, damaged, too_many_variables };

// USE <name>: opens name.SYS as the active file and lists its variables.
// Every result but `opened` has written its message.
UseResult use_file(std::string_view name, ActiveFile& active, FileSystem& files, Screen& screen);

// The messages for a command that needs the active file when none is open,
// and for a file that cannot be read as a system file.
void write_no_active_file(Screen& screen);
void write_damaged_file(Screen& screen);

// The variable list layout: five names to a line, each as its 12 characters.
void list_variables(Screen& screen, const std::vector<std::string>& names);

// The output system file of SAVE, written by the next REGRESS.
struct SaveTarget {
    std::unique_ptr<ByteFile> file;
    bool pending() const { return file != nullptr; }
};

// SAVE <name>. The overwrite question is asked only at the keyboard.
void save_file(std::string_view name, bool command_file_active, SaveTarget& target,
               FileSystem& files, Screen& screen);

}  // namespace tavrin
