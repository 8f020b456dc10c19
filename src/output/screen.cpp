#include "output/screen.h"

namespace tavrin {

void Screen::write(const Composition& lines) { console_.write(control_.render(lines)); }

bool Screen::read_line(std::string& line, bool command) {
    bool got = console_.read_line(line, control_.current_line(), command);
    if (!got) {
        console_.write("\n");
    } else if (!console_.is_terminal()) {
        console_.write(line);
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
