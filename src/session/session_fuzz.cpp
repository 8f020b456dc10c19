// Fuzz target: a whole session. The input is a script of command lines,
// then (after a NUL byte) two system files, D.SYS and E.SYS, each given as
// a 16-bit little-endian length and its bytes, and the rest as the command
// file A.CMD. The command loop runs on the in-memory host with no display,
// started as with -q (the banner is fixed text that no input changes);
// pauses and questions get an empty answer, a bounded number of times.
// Built with the report check, any value that is not a number or any P
// value outside [0, 1] in a report stops the target, as does a crash, a
// sanitizer report or a session that runs past its step bound.
//
// The mutator below also writes values of the extremes of the number format
// (the largest doubles, subnormals, powers of two at the overflow and
// underflow limits, neighbours one unit in the last place apart) over
// values of the data files' case records: byte mutations almost never make
// them, and they are where sums of squares overflow and ratios underflow.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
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

// The largest system file an input may carry (before its framing is read).
constexpr std::size_t max_data_file_bytes = 2560;

// The work bound of one input. LOWESS makes NSTEPS + 1 passes as asked,
// so the script may not ask for more than a few; ACE and ESTIMATE iterate
// up to 20 outer passes of smoothers over every variable, so an input runs
// one of them once; any other procedure runs twice per input at most, and
// six procedures in all (a command file that submits itself would otherwise
// run them hundreds of times, each run reaching nothing the first did not;
// a chain of commands that build on each other, 2PHASE then ZERO or SAVE
// then REGRESS, is a few). A command over its budget is skipped, as if it
// had not been typed.
class WorkBudget {
public:
    bool allows(const Command& command) {
        switch (command.index) {
            case cmd_nsteps: {
                int steps = 0;
                return !(read_integer_field(command.argument, 10, steps) && steps > 3);
            }
            case cmd_ace:
            case cmd_estimate:
                return procedures_left_-- > 0 && ace_runs_left_-- > 0;
            case cmd_lowess:
            case cmd_isotone:
            case cmd_dip:
            case cmd_normal:
            case cmd_two_phase:
            case cmd_zero:
            case cmd_structure:
            case cmd_compare:
            case cmd_pearson:
            case cmd_jn:
            case cmd_paired:
            case cmd_regress:
                return procedures_left_-- > 0 && runs_left_[command.index]-- > 0;
            case cmd_save:
                return runs_left_[command.index]-- > 0;
            default:
                return true;
        }
    }

private:
    int procedures_left_ = 6;
    int ace_runs_left_ = 1;
    std::array<int, cmd_varratio + 1> runs_left_ = filled(2);

    static std::array<int, cmd_varratio + 1> filled(int n) {
        std::array<int, cmd_varratio + 1> a{};
        a.fill(n);
        return a;
    }
};

// ---------------------------------------------------------------- mutator

// Extreme doubles, both signs given where the sign matters.
const std::array<double, 24> extreme_values = {
    DBL_MAX,
    -DBL_MAX,
    1.7e308,
    -1.7e308,
    0x1p1023,
    0x1p1000,
    0x1p512,       // its square overflows,
    0x1p511,       // this one's does not
    1.0e154,       // squares near the overflow limit
    -1.0e154,
    1.0e-154,      // squares near the underflow limit
    DBL_MIN,       // the smallest normal number
    0x1p-1000,
    1.0e-320,      // subnormal
    -1.0e-320,
    DBL_TRUE_MIN,  // the smallest subnormal
    -1.0e36,       // the system file's missing value
    std::nextafter(-1.0e36, 0.0),  // a number, one unit from the missing value
    1.0,
    std::nextafter(1.0, 2.0),
    std::nextafter(1.0, 0.0),
    1.0e15,
    1.0e15 + 1.0,
    0.1,
};

// The offsets of the values in the case records of one framed system file
// at `at` .. `end` of the input: records are a length byte (at most 128),
// the bytes and the length again; a 129 (0x81) marks a full block of 128
// bytes that the record continues after, a 130 (0x82) the end. The first
// records (header, comments, names) are skipped with the rest: a value
// written there makes a header the reader refuses, which the byte
// mutations find anyway.
void value_offsets(const std::uint8_t* data, std::size_t at, std::size_t end,
                   std::vector<std::size_t>& offsets) {
    if (at < end && data[at] == 'K') ++at;
    while (at < end) {
        const unsigned length = data[at];
        if (length == 0x82) break;
        const std::size_t bytes = length == 0x81 ? 128 : length;
        if (at + bytes + 2 > end) break;
        for (std::size_t k = 0; k + 8 <= bytes; k += 8) offsets.push_back(at + 1 + k);
        at += bytes + 2;
    }
}

}  // namespace

// The stacks of where a block was allocated and freed are recorded for every
// allocation and shown only in a finding's report; one frame of each keeps
// them cheap. A finding is run again with ASAN_OPTIONS=malloc_context_size=30
// (the environment overrides this) for its whole stacks.
extern "C" const char* __asan_default_options() { return "malloc_context_size=1"; }

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                        std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int seed) {
    std::minstd_rand random(seed);
    // One mutation in four writes an extreme value over a case value.
    if (random() % 4 == 0) {
        const std::uint8_t* nul = static_cast<const std::uint8_t*>(std::memchr(data, 0, size));
        if (nul != nullptr) {
            std::size_t at = static_cast<std::size_t>(nul - data) + 1;
            std::vector<std::size_t> offsets;
            for (int file = 0; file < 2 && at + 2 <= size; ++file) {
                const std::size_t length =
                    std::min<std::size_t>(data[at] | ((data[at + 1] & 0x7F) << 8), size - at - 2);
                value_offsets(data, at + 2, at + 2 + length, offsets);
                at += 2 + length;
            }
            if (!offsets.empty()) {
                const double value = extreme_values[random() % extreme_values.size()];
                std::uint64_t bits = 0;
                std::memcpy(&bits, &value, sizeof bits);
                if (random() % 4 == 0) bits ^= 1;  // a neighbour one unit in the last place away
                const std::size_t offset = offsets[random() % offsets.size()];
                for (int i = 0; i < 8; ++i) data[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
                return size;
            }
        }
    }
    return LLVMFuzzerMutate(data, size, max_size);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end_of_script = std::min(bytes.find('\0'), bytes.size());
    std::deque<std::string> script;
    std::size_t start = 0;
    // A typed line is read to its first 80 characters and the rest skipped;
    // longer lines and longer scripts repeat what a shorter one reaches.
    constexpr std::size_t max_script_lines = 100;
    constexpr std::size_t max_line_bytes = 200;
    while (start < end_of_script && script.size() < max_script_lines) {
        std::size_t end = std::min(bytes.find('\n', start), end_of_script);
        script.push_back(bytes.substr(start, std::min(end - start, max_line_bytes)));
        start = end + 1;
    }
    MemoryFileSystem files;
    std::size_t at = std::min(end_of_script + 1, bytes.size());
    for (const char* name : {"D.SYS", "E.SYS"}) {
        const std::size_t length = take_length(bytes, at);
        // Some fifty cases of five variables, or 240 of one, reach every
        // branch of the procedures that more would, short of the case
        // limits (which the session tests check); more cases make every
        // report longer and every fit slower. A larger file passes the
        // input over: it reaches nothing, so it is never kept.
        if (length > max_data_file_bytes) return 0;
        if (length > 0) files.put(name, take(bytes, at, length));
    }
    const std::string command_file = take(bytes, at, bytes.size());
    if (!command_file.empty()) files.put("A.CMD", command_file);

    ScriptConsole console(std::move(script));
    FixedClock clock;
    NoGraphicsDisplay display;
    Platform platform{console, files, clock, display};
    Session s(platform);
    start_session(s, true);
    CommandReader reader(s.screen, s.command_file);
    // A command file may submit itself after a command: a loop the user
    // made, which Ctrl-C would stop. The step bound stops it here.
    WorkBudget budget;
    for (int step = 0; step < 200; ++step) {
        std::optional<Command> command = reader.read();
        if (!command) break;
        if (!budget.allows(*command)) continue;
        if (execute(s, *command) == Outcome::quit) break;
    }
    s.output_unit.close();
    return 0;
}
