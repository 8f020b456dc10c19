// What a figure for print draws of a plot of many points: each data marker
// once for each spot that the eye can tell apart, a filled area where the
// markers ink the page solid, and each line with only the vertices that
// change its picture. A plot of a million points then makes a file of some
// hundred kilobytes that draws as fast as one of a few thousand points,
// while a plot whose points all stand apart is drawn exactly as before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tavrin::figure {

// A place on the page, in points from its top left corner.
struct PagePoint {
    double x = 0.0;
    double y = 0.0;
};

// The page and its markers: circles of radius 2.5 drawn 0.8 points wide, so
// that a marker inks the ring from 2.1 to 2.9 points around its centre.
inline constexpr double page_width = 480;
inline constexpr double page_height = 360;
inline constexpr double marker_radius = 2.5;
inline constexpr double marker_stroke = 0.8;

// What the eye can tell apart: an eighth of a point. That is less than a
// dot of a 600 dpi printer (0.12 points) and an eighth of a pixel on a
// screen showing one unit a pixel: two rings 5 points across whose centres
// are closer print as one, and on screen differ from one only by a few
// antialiasing levels along their edge. So the page is cut into spots an
// eighth of a point square, and each spot draws at most one marker. Where
// markers are written in the compact form their centres are snapped to a
// sixteenth of a point, finer than the spots: a 32nd of a point off at most.
inline constexpr int spots_per_point = 8;
inline constexpr int snaps_per_point = 16;
inline constexpr int spots_across = static_cast<int>(page_width) * spots_per_point;
inline constexpr int spots_down = static_cast<int>(page_height) * spots_per_point;

// Up to this many markers or line vertices a figure is written as it always
// was: each marker a circle at its own centre, each line whole.
inline constexpr std::size_t most_written_whole = 4000;

// The data markers of a figure, from their centres on the page in the data's
// order. A marker is drawn unless an earlier point took its spot, or the
// page around it is filled: blocks of 2 x 2 points that the markers ink
// solid (every quarter point of the block lies wholly inside the ring of
// some marker) are drawn as one filled area, and a marker all of whose ink
// falls in filled blocks adds nothing to it. Centres off the page or not
// finite draw nothing. Time is linear in the points, with a fixed part for
// the page; memory is the page's spots as bits. A plot of fewer points
// than `few_points` has neither: its spots are kept in a hash table
// instead, and no marker is left out for a filled area, which changes
// nothing in the picture.
class MarkerSpots {
public:
    static constexpr std::size_t few_points = 65536;
    explicit MarkerSpots(const std::vector<PagePoint>& centres);

    // The number of markers drawn.
    std::size_t drawn() const { return drawn_; }

    // A row of filled blocks, counted in blocks across and down the page.
    struct Run {
        int first_block;
        int last_block;
        int row;
    };
    const std::vector<Run>& filled() const { return filled_; }
    static constexpr int block_points = 2;

    // For the markers as circles, for each point in the data's order (the
    // i-th of the centres given): true when its marker is drawn at its own
    // centre, which happens once for each spot drawn.
    bool take(std::size_t i, const PagePoint& centre);

    // For the compact form instead: the markers drawn, row by row down the
    // page, each at the snapped centre of the first point of its spot (in
    // sixteenths of a point).
    struct Snapped {
        int x;
        int y;
    };
    std::vector<Snapped> drawn_in_rows() const;

private:
    static constexpr int words_per_row = spots_across / 64;
    static bool snap(const PagePoint& p, Snapped& s);
    static std::uint32_t spot_of(const Snapped& s);
    bool take_spot(const Snapped& s);

    // A plot of few points: which points are the first of their spot, and
    // those points' spots and snapped centres in the data's order.
    bool few_ = false;
    std::vector<bool> first_of_spot_;
    std::vector<std::pair<std::uint32_t, Snapped>> firsts_;

    // 64 spots of a row: those whose marker is drawn and not yet taken, a
    // bit each, and the halves of each spot, across and down, that hold its
    // first point's snapped centre (a bit set: the right or the lower
    // half). Kept together, so that a point's spot is one memory access.
    struct SpotWord {
        std::uint64_t drawn = 0;
        std::uint64_t right_half = 0;
        std::uint64_t lower_half = 0;
    };
    std::vector<SpotWord> spots_;
    std::vector<Run> filled_;
    std::size_t drawn_ = 0;
};

// Keeps of a line's vertices (a stretch inside the plot, in page units,
// given one by one) those that change its picture: of each run of vertices
// in one column a sixteenth of a point wide only the first, lowest, highest
// and last, then only those where the line turns by more than the file's
// precision of a hundredth of a point (the sleeve fitting of Zhao and
// Saalfeld 1997). The line through the kept vertices passes within those
// distances of every vertex dropped. The first and the last vertex are
// always kept; the work is linear in the vertices and keeps no more than
// its own few.
class LineThinning {
public:
    // Appends to `kept` the vertices before p that are kept.
    void add(const PagePoint& p, std::vector<PagePoint>& kept);
    // Appends the rest: the stretch has ended.
    void finish(std::vector<PagePoint>& kept);

private:
    void end_run(std::vector<PagePoint>& kept);
    void to_sleeve(const PagePoint& p, std::vector<PagePoint>& kept);

    // The run in one column: its vertices' number, the column, and the
    // first, lowest, highest and last vertex with the lowest's and the
    // highest's place in the run.
    long run_length_ = 0;
    long column_ = 0;
    PagePoint first_, low_, high_, last_;
    long low_at_ = 0, high_at_ = 0;

    // The sleeve: its anchor (the last vertex kept), the vertex before the
    // one at hand, the sector of directions that pass near every vertex
    // since the anchor (offsets from base), and the farthest of them.
    bool anchored_ = false, passed_ = false, narrowed_ = false;
    PagePoint anchor_, previous_;
    double base_ = 0, low_turn_ = 0, high_turn_ = 0, reach_ = 0;
};

}  // namespace tavrin::figure
