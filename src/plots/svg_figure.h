// A plot as a figure for print: an SVG document of 480 x 360 user units
// (square, so circles stay circles), black ink on white, a sans-serif font,
// the window's title lines above the plot, both axes with ticks at nice
// numbers, their values and the axis titles, the data as circles of one
// radius and each line of the plot as one polyline, cut at the plot area.
// A <title> and <desc> say what the figure is. Of many points it draws each
// spot once and fills where they ink the page solid, and a long line keeps
// the vertices that change its picture (figure_thinning.h).
#pragma once

#include <optional>
#include <string>

#include "plots/plot_description.h"

namespace tavrin {

// The figure of the plot, or nothing when a range is empty or not finite
// (no plot can be scaled then).
std::optional<std::string> svg_figure(const PlotDescription& plot);

}  // namespace tavrin
