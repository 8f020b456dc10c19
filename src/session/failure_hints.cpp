// The line after a failed command's message where the message alone does
// not say what was wrong. Every such line comes from here, and only for
// cases that the command itself shows clearly: the number of variables of a
// list command, the value of SIZE or NSTEPS, a file that is not where it
// was looked for, a printer that the host does not have.
#include <string>
#include <string_view>

#include "session/commands.h"
#include "session/session.h"

namespace tavrin {

namespace {

// The file's own name: what follows the last "\" of a typed name.
std::string_view file_part(std::string_view name) {
    const std::size_t separator = name.rfind('\\');
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

void explain_variable_count(Session& s, const ListCommand& list, int variables) {
    static const Layout exactly("(1X, A, ' takes', I2, ' variables.')");
    static const Layout either("(1X, A, ' takes', I2, ' or', I2, ' variables.')");
    static const Layout range("(1X, A, ' takes', I2, ' to', I3, ' variables.')");
    if (variables >= list.min_variables && variables <= list.max_variables) return;
    const std::string name(list.name);
    if (list.min_variables == list.max_variables) {
        s.screen.write_hint(exactly, {name, list.min_variables});
    } else if (list.max_variables == list.min_variables + 1) {
        s.screen.write_hint(either, {name, list.min_variables, list.max_variables});
    } else {
        s.screen.write_hint(range, {name, list.min_variables, list.max_variables});
    }
}

void explain_missing_file(Session& s, const std::string& name) {
    static const Layout not_in("(1X, A, ' is not in ', A, '.')");
    static const Layout no_folder("(' There is no folder ', A, '.')");
    static const Layout unreadable("(1X, A, ' in ', A, ' cannot be read.')");
    static const Layout too_many("(1X, A, ' cannot be opened: too many files are open.')");
    // A name that cannot be a file's has no folder to look in.
    const Existence existence = s.platform.files.exists(name);
    if (existence == Existence::invalid_name) return;
    const FileSystem::Folder folder = s.platform.files.folder_of(name);
    if (folder.name.empty()) return;
    const std::string file(file_part(name));
    if (!folder.exists) {
        s.screen.write_hint(no_folder, {folder.name});
    } else if (existence == Existence::absent) {
        s.screen.write_hint(not_in, {file, folder.name});
    } else if (s.platform.files.too_many_files_open(name)) {
        s.screen.write_hint(too_many, {file});
    } else {
        s.screen.write_hint(unreadable, {file, folder.name});
    }
}

}  // namespace

void explain_failure(Session& s, const Command& command) {
    static const Layout size("(' SIZE takes a number between 0 and 1.')");
    static const Layout nsteps("(' NSTEPS takes a whole number, 0 or more.')");
    static const Layout no_lp("(' No lp command on this system.')");
    const std::string message = s.screen.last_message();
    if (message == "Error in command line.") {
        if (const ListCommand* list = list_command(command.index)) {
            explain_variable_count(s, *list, command.words - 1);
        } else if (command.index == cmd_size) {
            s.screen.write_hint(size);
        } else if (command.index == cmd_nsteps) {
            s.screen.write_hint(nsteps);
        }
    } else if (message == "No such file.") {
        if (command.index == cmd_use) explain_missing_file(s, command.argument + ".SYS");
        if (command.index == cmd_submit) explain_missing_file(s, command.argument + ".CMD");
    } else if (message == "Problem with output filename.") {
        if (command.index == cmd_output && command.argument == "@" &&
            !s.platform.files.has_printer_command()) {
            s.screen.write_hint(no_lp);
        }
    }
}

}  // namespace tavrin
