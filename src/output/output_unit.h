// The output unit: where the copy of every report line goes besides the
// screen. Either nothing (the screen unit itself), a report file or the
// printer. OUTPUT moves between them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "output/carriage.h"
#include "output/layout.h"
#include "platform/file_system.h"

namespace tavrin {

class Screen;

class OutputUnit {
public:
    bool is_screen() const { return file_ == nullptr && printer_ == nullptr; }
    bool is_file() const { return file_ != nullptr; }

    // Writes lines to the report file (each in full, with CR LF) or the
    // printer (with carriage control). Nothing happens when the output unit
    // is the screen unit.
    void write(const Composition& lines);
    void write(const Layout& layout, const Items& items = {});

    // Hands the report file the lines it has been given: they are written
    // to it in pieces of 64 KB of whole lines, and what is left when a
    // command ends is written then, so that the file holds every line of
    // the commands that have ended and, whatever happens, only whole lines.
    void flush();

    void use_file(std::unique_ptr<ByteFile> file);
    void use_printer(std::unique_ptr<TextSink> printer);
    // Closes a report file or the printer; the output unit is the screen again.
    void close();
    // Where the one line goes that says a report file or the printer failed
    // (a full disk, a printer command gone): the unit is then closed, and
    // reports go on on the screen.
    void report_failures_to(Screen* screen) { failures_ = screen; }
    // Whether a report file or the printer has failed since the start.
    bool ever_failed() const { return ever_failed_; }

private:
    void fail(const Layout& message);
    void fail_printer();
    void write_pending();

    std::unique_ptr<ByteFile> file_;
    std::unique_ptr<TextSink> printer_;
    CarriageControl printer_control_;
    Screen* failures_ = nullptr;
    bool ever_failed_ = false;
    std::size_t file_bytes_ = 0;  // the whole lines in the report file
    std::string pending_;         // lines not yet handed to the file
    // Reused from line to line, so that writing a line allocates nothing.
    Composition composed_;
    std::string device_text_;
};

// The OUTPUT command: `argument` as the command reader returned it ("*" when
// none was typed). The overwrite question reads the keyboard. False when
// the report file or the printer could not be opened (its message written).
bool route_output(std::string_view argument, bool command_file_active, OutputUnit& unit,
                  Screen& screen, FileSystem& files);

// Asks (' File already exists.', /, ' Do you want to write over it?  (Y or N):  ', \)
// until the answer starts with Y or N. No answer: where no one types at a
// terminal a command line came instead (left to be run), or the input ended.
enum class Reply { yes, no, none };
Reply ask_overwrite(Screen& screen);

// The checks of OUTPUT and SAVE before a new file may take a name: a name
// the host cannot take writes `problem`; an existing file may be replaced
// only after a Y at the keyboard, and without asking while a command file
// runs. A script that gives the question no answer replaces it as a command
// file does, and says so: run twice, it does the same twice. `keep` after
// an N (silently); `refused` after `problem`.
enum class NewFile { write, keep, refused };
NewFile may_replace(const std::string& name, bool command_file_active, FileSystem& files,
                    Screen& screen, const Layout& problem);

}  // namespace tavrin
