// Fuzz target: a whole session. The input is a script of command lines,
// then (after a NUL byte) two system files, D.SYS and E.SYS, each given as
// a 16-bit little-endian length and its bytes, and the rest as the command
// file A.CMD. The command loop runs on the in-memory host with no display;
// pauses and questions get an empty answer, a bounded number of times.
// Built with the report check, any value that is not a number or any P
// value outside [0, 1] in a report stops the target, as does a crash, a
// sanitizer report or a session that runs past its step bound.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "output/layout.h"
#include "platform/memory_platform.h"
#include "session/command_reader.h"
#include "session/session.h"

namespace {

using namespace tavrin;

// Typed commands come from the script; any other read (a pause, a question,
// a prompt of ACE's own) gets an empty line, at most a few dozen times, and
// then the end of the input.
class ScriptConsole final : public Console {
public:
    explicit ScriptConsole(std::deque<std::string> script) : script_(std::move(script)) {}
    void write(std::string_view) override {}
    void flush() override {}
    bool read_line(std::string& line, std::string_view, bool command) override {
        if (command) {
            if (script_.empty()) return false;
            line = std::move(script_.front());
            script_.pop_front();
            return true;
        }
        if (answers_left_ == 0) return false;
        --answers_left_;
        line.clear();
        return true;
    }
    bool is_terminal() const override { return false; }

private:
    std::deque<std::string> script_;
    int answers_left_ = 40;
};

std::string take(const std::string& bytes, std::size_t& at, std::size_t length) {
    length = std::min(length, bytes.size() - at);
    std::string out = bytes.substr(at, length);
    at += length;
    return out;
}

std::size_t take_length(const std::string& bytes, std::size_t& at) {
    std::string two = take(bytes, at, 2);
    if (two.size() < 2) return 0;
    return static_cast<unsigned char>(two[0]) | (static_cast<std::size_t>(two[1] & 0x7F) << 8);
}

// The step bound: LOWESS makes NSTEPS + 1 passes as asked, so the script
// may not ask for more than a few.
bool asks_for_many_passes(const Command& command) {
    int steps = 0;
    return command.index == cmd_nsteps && read_integer_field(command.argument, 10, steps) &&
           steps > 50;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end_of_script = std::min(bytes.find('\0'), bytes.size());
    std::deque<std::string> script;
    std::size_t start = 0;
    while (start < end_of_script) {
        std::size_t end = std::min(bytes.find('\n', start), end_of_script);
        script.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    MemoryFileSystem files;
    std::size_t at = std::min(end_of_script + 1, bytes.size());
    for (const char* name : {"D.SYS", "E.SYS"}) {
        const std::size_t length = take_length(bytes, at);
        if (length > 0) files.put(name, take(bytes, at, length));
    }
    const std::string command_file = take(bytes, at, bytes.size());
    if (!command_file.empty()) files.put("A.CMD", command_file);

    ScriptConsole console(std::move(script));
    FixedClock clock;
    NoGraphicsDisplay display;
    Platform platform{console, files, clock, display};
    Session s(platform);
    start_session(s);
    CommandReader reader(s.screen, s.command_file);
    // A command file may submit itself after a command: a loop the user
    // made, which Ctrl-C would stop. The step bound stops it here.
    for (int step = 0; step < 400; ++step) {
        std::optional<Command> command = reader.read();
        if (!command) break;
        if (asks_for_many_passes(*command)) continue;
        if (execute(s, *command) == Outcome::quit) break;
    }
    s.output_unit.close();
    return 0;
}
