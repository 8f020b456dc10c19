// The files that keep the plots of a report: while OUTPUT sends reports to
// the file NAME.DAT, each graphics plot is also written as NAME-1.SVG,
// NAME-2.SVG, ... in the same folder, numbered from 1 for each OUTPUT.
#pragma once

#include <string>
#include <string_view>

#include "output/screen.h"
#include "platform/file_system.h"

namespace tavrin {

class PlotFiles {
public:
    PlotFiles(FileSystem& files, Screen& screen) : files_(files), screen_(screen) {}

    // OUTPUT has chosen the report file `stem`.DAT (the name as typed,
    // without its extension), or no report file when `stem` is empty: the
    // numbering starts again.
    void restart(std::string_view stem);

    // Writes the picture whole under the next name, or not at all, and says
    // which on the screen: " Plot saved as NAME-1.SVG". A name is used once,
    // also by a picture that could not be written.
    void save(std::string_view picture);
    // Whether Ctrl-C has stopped the command: no more of its plots are made.
    bool command_stopped() { return screen_.interrupted(); }

private:
    FileSystem& files_;
    Screen& screen_;
    std::string stem_;
    int saved_ = 0;  // names used since OUTPUT
};

}  // namespace tavrin
