#include "plots/figure_thinning.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

namespace tavrin::figure {
namespace {

// Where the markers ink the page solid is worked out on a coarser grid of
// cells a quarter point square, in bits, a row of the page in whole words;
// the filled blocks are 8 x 8 cells.
constexpr int cells_per_point = 4;
constexpr int cells_across = static_cast<int>(page_width) * cells_per_point;
constexpr int cells_down = static_cast<int>(page_height) * cells_per_point;
constexpr int cell_words = cells_across / 64;
constexpr int cells_per_block = MarkerSpots::block_points * cells_per_point;
constexpr int blocks_across = cells_across / cells_per_block;
constexpr int blocks_down = cells_down / cells_per_block;
static_assert(cells_across % 64 == 0 && spots_across % 64 == 0);
static_assert(cells_per_block == 8 && cells_down % 8 == 0);
constexpr int snaps_per_spot = snaps_per_point / spots_per_point;
constexpr int snaps_per_cell = snaps_per_point / cells_per_point;

// The ring a marker inks, in cells.
constexpr double ink_inner = (marker_radius - marker_stroke / 2) * cells_per_point;
constexpr double ink_outer = (marker_radius + marker_stroke / 2) * cells_per_point;
// A marker drawn at its own centre may stand up to half a snap outside the
// cell its snapped centre is in.
constexpr double centre_slack = 0.5 / snaps_per_cell;
// How many cells from its own a marker's ink reaches, in each direction.
constexpr int ink_reach = static_cast<int>(ink_outer + 1 + centre_slack);

using CellRow = std::array<std::uint64_t, cell_words>;

struct Offset {
    int across;
    int down;
};

// The cells at these offsets lie wholly inside the ring of a marker
// anywhere in (or half a snap around) the cell at offset 0.
std::vector<Offset> cells_inked_solid() {
    std::vector<Offset> offsets;
    for (int down = -ink_reach; down <= ink_reach; ++down) {
        for (int across = -ink_reach; across <= ink_reach; ++across) {
            auto far = [](int d) { return std::abs(d) + 1 + centre_slack; };
            auto near = [](int d) { return std::max(0.0, std::abs(d) - 1 - centre_slack); };
            if (std::hypot(far(across), far(down)) <= ink_outer &&
                std::hypot(near(across), near(down)) >= ink_inner)
                offsets.push_back({across, down});
        }
    }
    return offsets;
}

// to |= from moved `by` cells to the right (to the left when negative).
void or_shifted(CellRow& to, const CellRow& from, int by) {
    const int words = std::abs(by) / 64;
    const int bits = std::abs(by) % 64;
    for (int w = 0; w < cell_words; ++w) {
        const int source = by >= 0 ? w - words : w + words;
        if (source < 0 || source >= cell_words) continue;
        std::uint64_t v = by >= 0 ? from[source] << bits : from[source] >> bits;
        if (bits != 0) {
            const int spill = by >= 0 ? source - 1 : source + 1;
            if (spill >= 0 && spill < cell_words)
                v |= by >= 0 ? from[spill] >> (64 - bits) : from[spill] << (64 - bits);
        }
        to[w] |= v;
    }
}

std::uint64_t bit(int column) {
    return std::uint64_t{1} << (column % 64);
}

// The 32 bits of which bit k is set when bit 2k or 2k + 1 of v is.
std::uint64_t halved(std::uint64_t v) {
    v = (v | v >> 1) & 0x5555555555555555;
    v = (v | v >> 1) & 0x3333333333333333;
    v = (v | v >> 2) & 0x0F0F0F0F0F0F0F0F;
    v = (v | v >> 4) & 0x00FF00FF00FF00FF;
    v = (v | v >> 8) & 0x0000FFFF0000FFFF;
    return (v | v >> 16) & 0x00000000FFFFFFFF;
}

}  // namespace

bool MarkerSpots::snap(const PagePoint& p, Snapped& s) {
    // Rounded to sixteenths: the casts truncate values known to be >= 0.
    const double x = p.x * snaps_per_point + 0.5;
    const double y = p.y * snaps_per_point + 0.5;
    if (!(x >= 0 && x < spots_across * snaps_per_spot && y >= 0 && y < spots_down * snaps_per_spot))
        return false;
    s = {static_cast<int>(x), static_cast<int>(y)};
    return true;
}

std::uint32_t MarkerSpots::spot_of(const Snapped& s) {
    return static_cast<std::uint32_t>(s.y / snaps_per_spot) * spots_across +
           static_cast<std::uint32_t>(s.x / snaps_per_spot);
}

bool MarkerSpots::take_spot(const Snapped& s) {
    const int column = s.x / snaps_per_spot;
    std::uint64_t& word =
        spots_[static_cast<std::size_t>(s.y / snaps_per_spot) * words_per_row + column / 64].drawn;
    if ((word & bit(column)) == 0) return false;
    word &= ~bit(column);
    return true;
}

bool MarkerSpots::take(std::size_t i, const PagePoint& centre) {
    if (few_) return first_of_spot_[i];
    Snapped s{};
    return snap(centre, s) && take_spot(s);
}

std::vector<MarkerSpots::Snapped> MarkerSpots::drawn_in_rows() const {
    static_assert(snaps_per_spot == 2);
    if (few_) {
        std::vector<std::pair<std::uint32_t, Snapped>> by_spot = firsts_;
        std::sort(by_spot.begin(), by_spot.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Snapped> in_rows;
        in_rows.reserve(by_spot.size());
        for (const auto& f : by_spot) in_rows.push_back(f.second);
        return in_rows;
    }
    std::vector<Snapped> in_rows;
    in_rows.reserve(drawn_);
    for (std::size_t at = 0; at < spots_.size(); ++at) {
        const int row = static_cast<int>(at / words_per_row);
        const SpotWord& word = spots_[at];
        for (std::uint64_t bits = word.drawn; bits != 0; bits &= bits - 1) {
            const int b = std::countr_zero(bits);
            const int column = static_cast<int>(at % words_per_row) * 64 + b;
            in_rows.push_back({column * snaps_per_spot + static_cast<int>(word.right_half >> b & 1),
                               row * snaps_per_spot + static_cast<int>(word.lower_half >> b & 1)});
        }
    }
    return in_rows;
}

MarkerSpots::MarkerSpots(const std::vector<PagePoint>& centres) {
    if (centres.size() < few_points) {
        // The spots taken, in a table of open addressing at most half full.
        few_ = true;
        constexpr std::uint32_t empty = ~std::uint32_t{0};
        static_assert(static_cast<std::uint64_t>(spots_across) * spots_down < empty);
        std::vector<std::uint32_t> table(std::bit_ceil(2 * centres.size() + 1), empty);
        const std::size_t mask = table.size() - 1;
        first_of_spot_.assign(centres.size(), false);
        for (std::size_t i = 0; i < centres.size(); ++i) {
            Snapped s{};
            if (!snap(centres[i], s)) continue;
            const std::uint32_t spot = spot_of(s);
            std::size_t at = (spot * std::size_t{0x9E3779B1}) & mask;
            while (table[at] != empty && table[at] != spot) at = (at + 1) & mask;
            if (table[at] == spot) continue;
            table[at] = spot;
            first_of_spot_[i] = true;
            firsts_.push_back({spot, s});
        }
        drawn_ = firsts_.size();
        return;
    }
    spots_.resize(static_cast<std::size_t>(spots_down) * words_per_row);
    // The spots that hold a point, and where in each its first point is.
    for (const PagePoint& p : centres) {
        Snapped s{};
        if (!snap(p, s)) continue;
        const int column = s.x / snaps_per_spot;
        SpotWord& word =
            spots_[static_cast<std::size_t>(s.y / snaps_per_spot) * words_per_row + column / 64];
        if ((word.drawn & bit(column)) != 0) continue;
        word.drawn |= bit(column);
        if (s.x % snaps_per_spot != 0) word.right_half |= bit(column);
        if (s.y % snaps_per_spot != 0) word.lower_half |= bit(column);
    }
    // The cells that hold a point: each the two spots across of each of
    // its two rows.
    static_assert(spots_per_point == 2 * cells_per_point);
    std::vector<CellRow> held(cells_down, CellRow{});
    for (int r = 0; r < cells_down; ++r) {
        for (int w = 0; w < cell_words; ++w) {
            auto pairs = [&](int spot_word) {
                const std::size_t at = static_cast<std::size_t>(2 * r) * words_per_row + spot_word;
                return halved(spots_[at].drawn | spots_[at + words_per_row].drawn);
            };
            held[r][w] = pairs(2 * w) | pairs(2 * w + 1) << 32;
        }
    }
    std::vector<char> row_held(cells_down);
    for (int r = 0; r < cells_down; ++r)
        row_held[r] = std::any_of(held[r].begin(), held[r].end(), [](auto w) { return w != 0; });

    // The cells inked solid: every held cell stamps its ring's inner part.
    std::vector<CellRow> solid(cells_down, CellRow{});
    static const std::vector<Offset> stamp = cells_inked_solid();
    for (const Offset& o : stamp) {
        for (int r = std::max(0, -o.down); r < std::min(cells_down, cells_down - o.down); ++r)
            if (row_held[r]) or_shifted(solid[r + o.down], held[r], o.across);
    }

    // Blocks inked solid, and how many of them lie above and left of each
    // block corner, so that a rectangle of blocks is counted at once.
    std::vector<int> full_before((blocks_across + 1) * (blocks_down + 1), 0);
    auto full_at = [&](int bx, int by) -> int& {
        return full_before[by * (blocks_across + 1) + bx];
    };
    for (int by = 0; by < blocks_down; ++by) {
        int run_start = -1;
        for (int bx = 0; bx <= blocks_across; ++bx) {
            bool full = bx < blocks_across;
            for (int r = by * cells_per_block; full && r < (by + 1) * cells_per_block; ++r)
                full = ((solid[r][bx / 8] >> (bx % 8 * 8)) & 0xFF) == 0xFF;
            if (bx < blocks_across)
                full_at(bx + 1, by + 1) =
                    full_at(bx, by + 1) + full_at(bx + 1, by) - full_at(bx, by) + (full ? 1 : 0);
            if (full && run_start < 0) run_start = bx;
            if (!full && run_start >= 0) {
                filled_.push_back({run_start, bx - 1, by});
                run_start = -1;
            }
        }
    }

    // A marker is drawn unless every block its ink can reach is filled.
    for (int r = 0; r < spots_down; ++r) {
        if (!row_held[r / (spots_per_point / cells_per_point)]) continue;
        const int cell_row = r / (spots_per_point / cells_per_point);
        const int by0 = (cell_row - ink_reach) >> 3, by1 = (cell_row + ink_reach) >> 3;
        for (int w = 0; w < words_per_row; ++w) {
            std::uint64_t& word = spots_[static_cast<std::size_t>(r) * words_per_row + w].drawn;
            for (std::uint64_t bits = word; bits != 0; bits &= bits - 1) {
                const int column = w * 64 + std::countr_zero(bits);
                const int cell = column / (spots_per_point / cells_per_point);
                const int bx0 = (cell - ink_reach) >> 3, bx1 = (cell + ink_reach) >> 3;
                const bool inside =
                    bx0 >= 0 && by0 >= 0 && bx1 < blocks_across && by1 < blocks_down;
                if (inside && full_at(bx1 + 1, by1 + 1) - full_at(bx0, by1 + 1) -
                                      full_at(bx1 + 1, by0) + full_at(bx0, by0) ==
                                  (bx1 - bx0 + 1) * (by1 - by0 + 1)) {
                    word &= ~bit(column);
                } else {
                    ++drawn_;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- lines

namespace {

constexpr double columns_per_point = 16;
// The precision the file writes coordinates to.
constexpr double sleeve_width = 0.01;

long column_of(double x) {
    const double c = x * columns_per_point;
    const long whole = static_cast<long>(c);
    return c < whole ? whole - 1 : whole;
}

// An angle as an offset from a base direction, in (-pi, pi].
double turn(double angle, double base) {
    double d = angle - base;
    if (d > std::numbers::pi) d -= 2 * std::numbers::pi;
    if (d <= -std::numbers::pi) d += 2 * std::numbers::pi;
    return d;
}

}  // namespace

// Within a column only the first, lowest, highest and last vertex of a run,
// in their order: the line through them covers the column's height as the
// run did, within the column's width.
void LineThinning::add(const PagePoint& p, std::vector<PagePoint>& kept) {
    const long column = column_of(p.x);
    if (run_length_ > 0 && column == column_) {
        if (p.y < low_.y) {
            low_ = p;
            low_at_ = run_length_;
        }
        if (p.y > high_.y) {
            high_ = p;
            high_at_ = run_length_;
        }
        last_ = p;
        ++run_length_;
        return;
    }
    end_run(kept);
    column_ = column;
    run_length_ = 1;
    first_ = low_ = high_ = last_ = p;
    low_at_ = high_at_ = 0;
}

void LineThinning::end_run(std::vector<PagePoint>& kept) {
    if (run_length_ == 0) return;
    const bool low_first = low_at_ < high_at_;
    const long at[] = {0, low_first ? low_at_ : high_at_, low_first ? high_at_ : low_at_,
                       run_length_ - 1};
    const PagePoint* v[] = {&first_, low_first ? &low_ : &high_, low_first ? &high_ : &low_,
                            &last_};
    for (int i = 0; i < 4; ++i)
        if (i == 0 || at[i] != at[i - 1]) to_sleeve(*v[i], kept);
    run_length_ = 0;
}

void LineThinning::finish(std::vector<PagePoint>& kept) {
    end_run(kept);
    if (passed_) kept.push_back(previous_);
    anchored_ = passed_ = narrowed_ = false;
}

// From the anchor the line goes straight on to the last vertex such that
// every vertex passed lies within the sleeve: the directions from the
// anchor that pass within sleeve_width of each vertex passed form a
// sector, and the next vertex must lie in it and no nearer to the anchor
// than any vertex passed.
void LineThinning::to_sleeve(const PagePoint& p, std::vector<PagePoint>& kept) {
    if (!anchored_) {
        anchored_ = true;
        anchor_ = p;
        kept.push_back(p);
        reach_ = 0;
        return;
    }
    double distance = std::hypot(p.x - anchor_.x, p.y - anchor_.y);
    double angle = std::atan2(p.y - anchor_.y, p.x - anchor_.x);
    const bool fits =
        passed_ && distance >= reach_ &&
        (!narrowed_ || (turn(angle, base_) >= low_turn_ && turn(angle, base_) <= high_turn_));
    if (passed_ && !fits) {
        anchor_ = previous_;
        kept.push_back(anchor_);
        narrowed_ = false;
        reach_ = 0;
        distance = std::hypot(p.x - anchor_.x, p.y - anchor_.y);
        angle = std::atan2(p.y - anchor_.y, p.x - anchor_.x);
    }
    previous_ = p;
    passed_ = true;
    reach_ = std::max(reach_, distance);
    if (distance <= sleeve_width) return;
    const double half = std::asin(sleeve_width / distance);
    if (!narrowed_) {
        narrowed_ = true;
        base_ = angle;
        low_turn_ = -half;
        high_turn_ = half;
    } else {
        const double t = turn(angle, base_);
        low_turn_ = std::max(low_turn_, t - half);
        high_turn_ = std::min(high_turn_, t + half);
    }
}

}  // namespace tavrin::figure
