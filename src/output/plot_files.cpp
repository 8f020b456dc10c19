#include "output/plot_files.h"

#include "output/layout.h"

namespace tavrin {
namespace {

// The mark stands right after the <svg> start tag; a file that has not
// shown it within this many bytes has none.
constexpr std::size_t mark_within = 2048;
// The numbers looked at past the last one taken, so that a folder full of
// such names costs a bounded number of looks.
constexpr int most_passed_over = 1000;

}  // namespace

bool PlotFiles::is_marked(FileSystem& files, std::string_view name) {
    std::unique_ptr<ByteFile> file = files.open_read(name);
    if (!file) return false;
    std::string start(mark_within, '\0');
    std::size_t got = 0;
    while (got < start.size()) {
        const std::size_t n = file->read(start.data() + got, start.size() - got);
        if (n == 0) break;
        got += n;
    }
    start.resize(got);
    return start.find(plot_file_mark) != std::string::npos;
}

void PlotFiles::restart(std::string_view stem) {
    stem_ = stem;
    saved_ = 0;
    if (stem_.empty()) return;
    // The plots of the report just replaced: what this report does not
    // write again would otherwise pass for its own.
    for (int k = 1, last_seen = 0; k - last_seen <= most_passed_over; ++k) {
        const std::string name = name_of(k);
        if (files_.exists(name) != Existence::present) continue;
        last_seen = k;
        if (is_marked(files_, name)) files_.remove_file(name);
    }
}

void PlotFiles::save(std::string_view picture) {
    static const Layout saved("(' Plot saved as ', A)");
    static const Layout saved_past_one(
        "(' Plot saved as ', A, ': ', A, ' was there already and is kept.')");
    static const Layout saved_past_several(
        "(' Plot saved as ', A, ': ', A, ' to ', A, ' were there already and are kept.')");
    static const Layout not_saved("(' Plot could not be saved as ', A, '.')");
    if (stem_.empty()) return;
    // The typed name with "-k.SVG" for ".DAT": in the report file's folder,
    // and as valid a name as the report file's. A name the user's file
    // holds is passed over; a plot file of TAVRIN's is replaced (one of an
    // earlier report of this name: this report's own names are used once).
    const auto users = [this](const std::string& name) {
        return files_.exists(name) != Existence::absent && !is_marked(files_, name);
    };
    const int first = saved_ + 1;
    int k = first;
    while (k - first < most_passed_over && users(name_of(k))) ++k;
    saved_ = k;
    const std::string name = name_of(k);
    if (users(name) || !files_.replace(name, picture)) {
        screen_.write(not_saved, {name});
    } else if (k == first) {
        screen_.write(saved, {name});
    } else if (k == first + 1) {
        screen_.write(saved_past_one, {name, name_of(first)});
    } else {
        screen_.write(saved_past_several, {name, name_of(first), name_of(k - 1)});
    }
}

}  // namespace tavrin
