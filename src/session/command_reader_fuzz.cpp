// Fuzz target: arbitrary bytes as typed lines and as a command file, read
// command by command until the input ends.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory_platform.h"
#include "session/command_reader.h"

// Each input is split into console lines and also stored as a command file. The reader reads the
// file first, then the keyboard.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrin;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Using "<=" keeps the piece after the last newline, even if empty, so n newlines give n+1
    // lines and empty input gives one empty line.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    MemoryConsole console(lines);
    MemoryFileSystem files;
    files.put("BATCH.CMD", bytes);
    Screen screen(console);
    std::unique_ptr<CommandFile> command_file =
        std::make_unique<CommandFile>(files.open_read("BATCH.CMD"), "BATCH.CMD");
    CommandReader reader(screen, command_file);
    std::size_t commands = 0;
    while (auto command = reader.read()) {
        ++commands;
        // Indexes run from 0 (unknown) to 31, the last used slot.
        if (command->index < 0 || command->index > 31) __builtin_trap();
        for (const std::string& token : command->tokens) {
            if (token.size() != 12) __builtin_trap();
        }
        // The reader's limit of maximum_words, 256 including the command word.
        if (command->words > 256) __builtin_trap();
        // Every command uses at least one line of either the file or the console, whose lines
        // number the same.
        if (commands > 2 * lines.size() + 2) __builtin_trap();  // every command uses a line
    }
    return 0;
}
