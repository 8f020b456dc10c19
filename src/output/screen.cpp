#include "output/screen.h"

namespace tavrin {

void Screen::write(const Composition& lines) {
    device_text_.clear();
    control_.render(lines, device_text_);
    console_.write(device_text_);
}

void Screen::write(const Layout& layout, const Items& items) {
    layout.compose(items, composed_);
    write(composed_);
}

bool Screen::read_line(std::string& line, bool command) {
    bool got = console_.read_line(line, control_.current_line(), command);
    last_read_interrupted_ = console_.take_interrupt();
    if (!got) {
        console_.write("\n");
    } else if (!console_.is_terminal()) {
        // The echo follows a prompt; where no prompt is open it gets a line
        // of its own, so that it does not run into the last text written.
        if (!line.empty() && control_.mid_line() && !control_.line_open()) console_.write("\n");
        std::string shown = line;
        for (char& c : shown) {
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = '?';
        }
        console_.write(shown);
        console_.write("\n");
    }
    control_.note_read();
    return got;
}

void Screen::pause(const Layout& prompt) {
    write(prompt);
    std::string ignored;
    read_line(ignored);
}

void Screen::finish() {
    console_.write(control_.finish());
    console_.flush();
}

}  // namespace tavrin
