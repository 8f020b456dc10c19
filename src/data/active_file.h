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

// The file is named, not held open: every pass over the data opens it again
// by its name and reads its bytes from the start, so that a file rewritten
// in place or replaced by rename (as editors and tavrin-data save) is seen
// by the next command, and nothing read in one pass is carried to the next.
struct ActiveFile {
    FileSystem* files = nullptr;  // null: no active file
    std::string name;             // as typed, without ".SYS"
    SystemFileHeader header;      // as USE read it; names are resolved against it

    bool is_open() const { return files != nullptr; }
    void close() { files = nullptr; }
    std::string file_name() const { return name + ".SYS"; }
};

// Opens the active file afresh for one pass over its data and reads its
// header. Null after writing the pass's one message: " No such file." when
// the file no longer opens (removed or renamed since USE), " The file is
// empty or damaged." when its header cannot be read.
std::unique_ptr<SystemFileReader> open_pass(const ActiveFile& active, SystemFileHeader& header,
                                            Screen& screen);

// Reads the active file's header as it stands on disk now into
// active.header, so that a command finds the variables of a file rewritten
// since USE (by an editor, or by REGRESS after SAVE named the active file).
// False after the message of a file that no longer opens or is damaged.
bool refresh_header(ActiveFile& active, Screen& screen);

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

// The output system file of SAVE, written by the next REGRESS. SAVE only
// names it: nothing is created or replaced until the results are complete.
struct SaveTarget {
    std::string file_name;  // with ".SYS"; empty: nothing pending
    bool pending() const { return !file_name.empty(); }
};

// SAVE <name>. The overwrite question is asked only at the keyboard; the
// answer Y records the target and leaves the existing file as it is.
void save_file(std::string_view name, bool command_file_active, SaveTarget& target,
               FileSystem& files, Screen& screen);

// Writes the results file of a pending SAVE (every variable numeric, 64-bit
// values) under a temporary name in the target's folder and renames it over
// the target once it is complete, so that the target is either the whole new
// file or what it was before. Call it after the active file has been read.
// Clears the pending target. False after writing one line when the file could
// not be written; an earlier file of that name is then left untouched.
bool write_results_file(SaveTarget& target, FileSystem& files, Screen& screen,
                        const std::vector<std::string>& names,
                        const std::vector<const double*>& columns, int cases);

}  // namespace tavrin
