/*
 * Turns typed variable names into their stored form and writes rows of numbers as a system file
 * among the in-memory host's files, for SessionRun tests.
 */
#include "session_harness.h"

#include "session/command_reader.h"

namespace tavrin::testing {

std::string stored_name(const std::string& name) {
    // A text name gets its stem right aligned in eight columns, then "$", then blanks to twelve:
    // "CITY$" gives four blanks, "CITY$", three blanks.
    if (!name.empty() && name.back() == '$') {
        std::string stem = name.substr(0, name.size() - 1);
        std::string field(8 - stem.size(), ' ');
        field += stem + "$";
        field.resize(12, ' ');
        return field;
    }
    return variable_token(name);
}

void SessionRun::put_data(const std::string& file, const std::vector<std::string>& names,
                          const std::vector<std::vector<double>>& rows) {
    std::vector<std::string> stored;
    for (const std::string& n : names) stored.push_back(stored_name(n));
    SystemFileWriter writer(host.files.open_write(file), stored, {8, {"Test data.", "$"}});
    for (const auto& row : rows) writer.write_case({row, {}});
    writer.close();
}

}  // namespace tavrin::testing
