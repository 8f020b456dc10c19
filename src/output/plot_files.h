// The files that keep the plots of a report: while OUTPUT sends reports to
// the file NAME.DAT, each graphics plot is also written as NAME-1.SVG,
// NAME-2.SVG, ... in the same folder, numbered from 1 for each OUTPUT. Every
// plot file carries TAVRIN's mark; a file with the mark belongs to the
// report of that name and goes when the report is replaced, a file without
// it is the user's and is never touched.
#pragma once

#include <string>
#include <string_view>

#include "output/screen.h"
#include "platform/file_system.h"

namespace tavrin {

// The mark of a plot file, an SVG <metadata> element near its start.
inline constexpr std::string_view plot_file_mark =
    "<metadata id=\"tavrin-plot\">Plot file written by TAVRIN</metadata>";

class PlotFiles {
public:
    PlotFiles(FileSystem& files, Screen& screen) : files_(files), screen_(screen) {}

    // OUTPUT has opened the report file `stem`.DAT (the name as typed,
    // without its extension), or no report file when `stem` is empty: the
    // numbering starts again, and the plot files of the report it replaced
    // (those of its name with the mark) go with it.
    void restart(std::string_view stem);

    // Writes the picture whole under the next name, or not at all, and says
    // which on the screen: " Plot saved as NAME-1.SVG". A name is used once,
    // also by a picture that could not be written. A file of the name with
    // the mark is replaced; one without is passed over, and the screen says so.
    void save(std::string_view picture);
    // Whether Ctrl-C has stopped the command: no more of its plots are made.
    bool command_stopped() { return screen_.interrupted(); }

    // Whether the file holds TAVRIN's mark near its start.
    static bool is_marked(FileSystem& files, std::string_view name);

private:
    std::string name_of(int k) const { return stem_ + '-' + std::to_string(k) + ".SVG"; }

    FileSystem& files_;
    Screen& screen_;
    std::string stem_;
    int saved_ = 0;  // names used since OUTPUT
};

}  // namespace tavrin
