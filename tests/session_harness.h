// Runs whole sessions in memory: a script of typed lines, files in a map,
// a fixed clock; the screen comes back as text.
#pragma once

#include <string>
#include <vector>

#include "data/system_file.h"
#include "platform/memory_platform.h"
#include "session/command_reader.h"
#include "session/session.h"

namespace tavrin::testing {

struct SessionRun {
    MemoryHost host;
    RunOptions options;  // as the command line would give them
    int status = -1;

    // Runs the script to its end; QUIT is not added.
    std::string run(const std::vector<std::string>& script) {
        for (const std::string& line : script) host.console.add_input(line);
        Platform p = host.platform();
        status = run_session(p, nullptr, options);
        return host.console.screen();
    }

    // The screen from the first command prompt on (the banner left out).
    std::string transcript(const std::vector<std::string>& script) {
        std::string screen = run(script);
        std::size_t first = screen.find("\n>");
        return first == std::string::npos ? screen : screen.substr(first + 1);
    }

    // A system file of numeric variables (names as typed, e.g. "AGE", "X(1)").
    // A value equal to missing_value is stored as missing.
    void put_data(const std::string& file, const std::vector<std::string>& names,
                  const std::vector<std::vector<double>>& rows);
};

// A session whose commands are typed one at a time.
struct Typing {
    MemoryHost host;
    Platform platform = host.platform();
    Session session{platform};

    // The screen text the line produced.
    std::string type(const std::string& line) {
        host.console.clear_screen();
        host.console.add_input(line);
        step();
        std::string shown = host.console.screen();
        std::size_t echo = shown.find(line + "\n");
        return echo == std::string::npos ? shown : shown.substr(echo + line.size() + 1);
    }

    // Reads and runs the next command, from the keyboard or a command file.
    bool step() {
        CommandReader reader(session.screen, session.command_file);
        std::optional<Command> command = reader.read();
        if (command) execute(session, *command);
        return command.has_value();
    }
};

// The 12-character stored form of a short name.
std::string stored_name(const std::string& name);

}  // namespace tavrin::testing
