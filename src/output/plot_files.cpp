#include "output/plot_files.h"

#include "output/layout.h"

namespace tavrin {

void PlotFiles::restart(std::string_view stem) {
    stem_ = stem;
    saved_ = 0;
}

void PlotFiles::save(std::string_view picture) {
    static const Layout saved("(' Plot saved as ', A)");
    static const Layout not_saved("(' Plot could not be saved as ', A, '.')");
    if (stem_.empty()) return;
    ++saved_;
    // The typed name with "-k.SVG" for ".DAT": in the report file's folder,
    // and as valid a name as the report file's.
    const std::string name = stem_ + '-' + std::to_string(saved_) + ".SVG";
    screen_.write(files_.replace(name, picture) ? saved : not_saved, {name});
}

}  // namespace tavrin
