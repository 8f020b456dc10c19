#include "data/active_file.h"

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
    static const Layout list("(5(3X, 12A1))");
    Items items;
    for (const std::string& name : names) append_chars(items, name);
    screen.write(list, items);
}

UseResult use_file(std::string_view name, ActiveFile& active, FileSystem& files, Screen& screen) {
    static const Layout no_such_file("(' No such file.')");
    static const Layout not_rectangular("(' TAVRIN works with rectangular data only.')");
    static const Layout too_many("(' Too many variables in the file.  There is a limit of 256.')");
    static const Layout heading("(' Variables in MYSTAT/SYSTAT file are:', /)");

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
    active.reader = std::move(reader);
    active.name = std::string(name.substr(0, 80));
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
    if (auto file = open_replacing(file_name, command_file_active, files, screen, problem)) {
        target.file = std::move(file);
    }
}

}  // namespace tavrin
