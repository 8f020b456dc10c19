/*
 * Manages the file behind USE and the SAVE target. use_file opens name.SYS, checks its header and
 * records the name and header in the ActiveFile. After that, open_pass and refresh_header reopen
 * the file by that stored name whenever a command needs its data or its current variables.
 * save_file only records a checked target name. write_results_file later builds the whole system
 * file in a string and hands it to the file system's replace in one call. Every failure writes its
 * one message line to the screen before returning.
 */
#include "data/active_file.h"

#include <utility>

#include "data/string_file.h"
#include "output/output_unit.h"

namespace tavrin {

void write_no_active_file(Screen& screen) {
    static const Layout message("(' There is no active file.')");
    screen.write(message);
}

void write_damaged_file(Screen& screen) {
    static const Layout message("(' The file is empty or damaged.')");
    screen.write(message);
}

void list_variables(Screen& screen, const std::vector<std::string>& names) {
    // Five repeats of three spaces and 12 characters per line. The names are joined into one
    // string, so each must be exactly 12 characters or every later name shifts. For example, seven
    // names make 84 characters, printed as five names and then two.
    static const Layout list("(5(3X, 12A1))");
    std::string all;
    all.reserve(names.size() * 12);
    for (const std::string& name : names) all += name;
    Items items;
    append_chars(items, std::move(all));
    screen.write(list, items);
}

std::unique_ptr<SystemFileReader> open_pass(const ActiveFile& active, SystemFileHeader& header,
                                            Screen& screen) {
    static const Layout no_such_file("(' No such file.')");
    // Opens name plus ".SYS", the same file USE opened, not a handle kept from USE.
    auto file = active.files->open_read(active.file_name());
    if (!file) {
        screen.write(no_such_file);
        return nullptr;
    }
    auto reader = std::make_unique<SystemFileReader>(std::move(file));
    if (reader->read_header(header) != HeaderStatus::ok) {
        write_damaged_file(screen);
        return nullptr;
    }
    return reader;
}

bool refresh_header(ActiveFile& active, Screen& screen) {
    SystemFileHeader header;
    // On failure active.header keeps what it held before, since the new header is moved in only
    // after a successful read.
    if (!open_pass(active, header, screen)) return false;
    active.header = std::move(header);
    return true;
}

UseResult use_file(std::string_view name, ActiveFile& active, FileSystem& files, Screen& screen) {
    static const Layout no_such_file("(' No such file.')");
    static const Layout not_rectangular("(' TAVRIN works with rectangular data only.')");
    static const Layout too_many("(' Too many variables in the file.  There is a limit of 256.')");
    static const Layout heading("(' Variables in MYSTAT/SYSTAT file are:', /)");

    // The old active file is dropped first, so a missing, damaged or oversized file leaves no
    // active file at all.
    active.close();
    auto file = files.open_read(std::string(name) + ".SYS");
    if (!file) {
        screen.write(no_such_file);
        return UseResult::no_such_file;
    }
    auto reader = std::make_unique<SystemFileReader>(std::move(file));
    SystemFileHeader header;
    switch (reader->read_header(header)) {
        case HeaderStatus::failed:
            write_damaged_file(screen);
            return UseResult::damaged;
        case HeaderStatus::too_many_variables:
            screen.write(too_many);
            return UseResult::too_many_variables;
        case HeaderStatus::ok:
            break;
    }
    // A file of another kind stays the active file; it is simply not listed.
    active.files = &files;
    // Every later pass opens the very name USE opened (NAMES shows its start).
    active.name = std::string(name);
    active.header = std::move(header);
    if (active.header.kind != 1) {
        screen.write(not_rectangular);
        return UseResult::not_rectangular;
    }
    screen.write(heading);
    list_variables(screen, active.header.names);
    return UseResult::opened;
}

void save_file(std::string_view name, bool command_file_active, SaveTarget& target,
               FileSystem& files, Screen& screen) {
    static const Layout problem("(' Problem with output system file name.')");
    std::string file_name = std::string(name) + ".SYS";
    // Any answer from may_replace other than NewFile::write returns here and leaves the target as
    // it was.
    if (may_replace(file_name, command_file_active, files, screen, problem) != NewFile::write) {
        return;
    }
    // Nothing is written yet, but a name no file can take is told now.
    if (!files.can_replace(file_name)) {
        screen.write(problem);
        return;
    }
    // A later SAVE simply replaces an earlier pending name; only the last one is written.
    target.file_name = std::move(file_name);
}

bool write_results_file(SaveTarget& target, FileSystem& files, Screen& screen,
                        const std::vector<std::string>& names,
                        const std::vector<const double*>& columns, int cases) {
    static const Layout failed("(' The output system file could not be written.')");
    // The name is moved out and cleared before writing, so the target is no longer pending whether
    // the write succeeds or fails.
    const std::string file_name = std::move(target.file_name);
    target.file_name.clear();
    std::string bytes;
    // The file is built in memory first. Because of the short-circuit, replace is never called
    // when serialization fails, and either failure writes the same single line.
    if (!write_system_file(std::make_unique<StringByteFile>(&bytes), names, columns, cases) ||
        !files.replace(file_name, bytes)) {
        screen.write(failed);
        return false;
    }
    return true;
}

}  // namespace tavrin
