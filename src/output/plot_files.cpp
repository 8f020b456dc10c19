#include "output/plot_files.h"

#include "output/layout.h"

namespace tavrin {

void PlotFiles::restart(std::string_view stem) {
    stem_ = stem;
    saved_ = 0;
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
    // and as valid a name as the report file's. A name that is taken (a
    // file of the user's, or one an earlier OUTPUT wrote) is passed over:
    // only what this OUTPUT wrote may be written again, and it never is, as
    // every name is used once. The search is bounded, so that a folder full
    // of such names costs a bounded number of looks.
    constexpr int most_passed_over = 1000;
    const auto name_of = [this](int k) { return stem_ + '-' + std::to_string(k) + ".SVG"; };
    const int first = saved_ + 1;
    int k = first;
    while (k - first < most_passed_over && files_.exists(name_of(k)) != Existence::absent) ++k;
    saved_ = k;
    const std::string name = name_of(k);
    if (files_.exists(name) != Existence::absent || !files_.replace(name, picture)) {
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
