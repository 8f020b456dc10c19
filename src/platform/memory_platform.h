// An in-memory host for tests and fuzzing: typed lines from a list, the
// screen in a string, files in a map, a clock that reads a fixed time.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/graphics.h"
#include "platform/platform.h"

namespace tavrin {

class MemoryConsole final : public Console {
public:
    explicit MemoryConsole(std::vector<std::string> input = {})
        : input_(input.begin(), input.end()) {}

    void write(std::string_view text) override {
        screen_.append(text);
        log_.append(text);
        if (!interrupt_on_.empty() &&
            screen_.find(interrupt_on_, watched_from_) != std::string::npos) {
            interrupt_on_.clear();
            interrupt_ = true;
        }
    }
    void flush() override {}
    bool read_line(std::string& line, std::string_view, bool) override {
        ++reads_;
        if (input_.empty()) return false;
        line = input_.front();
        input_.pop_front();
        if (line == interrupt_mark) {
            line.clear();
            interrupt_ = true;
        }
        return true;
    }
    bool is_terminal() const override { return terminal_; }
    // A person typing at a terminal: lines read are not echoed.
    void set_terminal(bool terminal) { terminal_ = terminal; }
    bool output_is_terminal() const override { return output_terminal_; }
    // The screen text goes to a terminal, where progress lines are shown.
    void set_output_terminal(bool terminal) { output_terminal_ = terminal; }
    bool take_interrupt() override {
        const bool was = interrupt_;
        interrupt_ = false;
        return was;
    }

    void set_completion(const CompletionWords& words) override { completion_ = words; }
    // What the session last gave Tab to complete.
    const CompletionWords& completion() const { return completion_; }

    void add_input(std::string line) { input_.push_back(std::move(line)); }
    // Ctrl-C pressed while the read that takes this place waits.
    void add_interrupted_read() { input_.push_back(interrupt_mark); }
    // Ctrl-C pressed now, between reads.
    void interrupt() { interrupt_ = true; }
    // Ctrl-C pressed as soon as the screen shows `text` (written from now
    // on): while the command that writes it computes.
    void interrupt_on(std::string text) {
        interrupt_on_ = std::move(text);
        watched_from_ = screen_.size();
    }
    const std::string& screen() const { return screen_; }
    void write_error(std::string_view text) override {
        errors_.append(text);
        log_.append(text);
    }
    // What was written to standard error.
    const std::string& errors() const { return errors_; }
    // Both streams in the order written, as one log file given both holds them.
    const std::string& log() const { return log_; }
    void clear_screen() {
        screen_.clear();
        watched_from_ = 0;
    }
    // How many lines were asked for, end of input included.
    int reads() const { return reads_; }

private:
    static constexpr const char* interrupt_mark = "\x03";
    std::deque<std::string> input_;
    std::string screen_;
    std::string errors_;
    std::string log_;
    int reads_ = 0;
    bool interrupt_ = false;
    std::string interrupt_on_;
    std::size_t watched_from_ = 0;
    bool terminal_ = false;
    CompletionWords completion_;
    bool output_terminal_ = false;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(ClockReading reading = {}) : reading_(reading) {}
    ClockReading now() override { return reading_; }
    // Time stands still unless a test moves it: each reading of the
    // elapsed time moves it on by `step` milliseconds.
    std::int64_t elapsed_ms() override { return elapsed_ += step_; }
    void set_elapsed_step(std::int64_t step) { step_ = step; }

private:
    ClockReading reading_;
    std::int64_t elapsed_ = 0;
    std::int64_t step_ = 0;
};

// Files by name, looked up without regard to case as on the real host.
class MemoryFileSystem final : public FileSystem {
public:
    Existence exists(std::string_view name) override;
    std::unique_ptr<ByteFile> open_read(std::string_view name) override;
    std::unique_ptr<ByteFile> open_write(std::string_view name) override;
    bool replace(std::string_view name, std::string_view bytes) override;
    bool can_replace(std::string_view name) override {
        return is_valid_file_name(name) && !refuse_replace_;
    }
    bool remove_file(std::string_view name) override { return files_.erase(key(name)) > 0; }
    std::unique_ptr<TextSink> open_printer() override;
    // Every name lies in one folder, named `memory_folder`.
    Folder folder_of(std::string_view) override { return {memory_folder, true}; }
    bool has_printer_command() override { return has_printer_; }
    static constexpr const char* memory_folder = "/home/user";

    // A new file, or a file replaced by rename: readers that opened the old
    // one keep its bytes.
    void put(const std::string& name, std::string bytes);
    // New bytes written into the existing file, as an editor that saves in place.
    void rewrite(const std::string& name, std::string bytes);
    void remove(const std::string& name);
    // While set, replace() fails as on a full disk.
    void set_refuse_replace(bool yes) { refuse_replace_ = yes; }
    // A file of this name opened for writing from now on takes `bytes` bytes
    // and then refuses every write, as on a full disk; a file replaced under
    // this name must not be longer.
    void set_write_limit(const std::string& name, std::size_t bytes) { limits_[key(name)] = bytes; }
    // The bytes of a file; empty when there is none.
    std::string get(const std::string& name) const;
    bool has(const std::string& name) const;
    // What was sent to the printer; `has_printer` decides whether there is one.
    const std::string& printed() const { return *printed_; }
    void set_has_printer(bool yes) { has_printer_ = yes; }

private:
    std::string key(std::string_view name) const;
    std::map<std::string, std::shared_ptr<std::string>> files_;
    std::shared_ptr<std::string> printed_ = std::make_shared<std::string>();
    bool has_printer_ = false;
    bool refuse_replace_ = false;
    std::map<std::string, std::size_t> limits_;
};

// A whole host in memory.
// A display for tests: none unless `there` is set, and it can go away (as
// an X server that ends) by clearing it again.
class MemoryDisplay final : public GraphicsDisplay {
public:
    bool available() override { return there; }
    void show(const Raster&) override { ++shows; }
    void hide() override {}

    bool there = false;
    int shows = 0;
};

struct MemoryHost {
    MemoryConsole console;
    MemoryFileSystem files;
    FixedClock clock;
    MemoryDisplay display;
    Platform platform() { return Platform{console, files, clock, display}; }
};

}  // namespace tavrin
