#include "outputs/ColourQuantiser.h"

#include "platform/NearestColour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// ---- Wu's cut of the colour cube
//
// The cube is a grid of 32 levels a channel; the moments of the colours are
// summed over it and made cumulative (with a zero plane in front, hence 33),
// so that the count, the channel sums and the sum of squares of any box are
// eight look-ups each. The box with the largest variance is cut, again and
// again, at the plane that leaves the two halves with the least variance in
// all.

constexpr int Side = 33;

std::size_t At(int r, int g, int b)
{
    return (static_cast<std::size_t>(r) * Side + static_cast<std::size_t>(g)) * Side + static_cast<std::size_t>(b);
}

// The cumulative moments: count, the three channel sums, the sum of squares.
struct Moments {
    std::vector<double> w, r, g, b, m2;
    Moments() : w(static_cast<std::size_t>(Side) * Side * Side), r(w.size()), g(w.size()), b(w.size()), m2(w.size()) {}
};

// Lower bounds exclusive, upper inclusive, in grid planes 0 .. 32.
struct Box {
    std::array<int, 3> lo{0, 0, 0};
    std::array<int, 3> hi{Side - 1, Side - 1, Side - 1};
    int Cells() const { return (hi[0] - lo[0]) * (hi[1] - lo[1]) * (hi[2] - lo[2]); }
};

double Vol(const Box& c, const std::vector<double>& m)
{
    return m[At(c.hi[0], c.hi[1], c.hi[2])] - m[At(c.hi[0], c.hi[1], c.lo[2])] - m[At(c.hi[0], c.lo[1], c.hi[2])] +
           m[At(c.hi[0], c.lo[1], c.lo[2])] - m[At(c.lo[0], c.hi[1], c.hi[2])] + m[At(c.lo[0], c.hi[1], c.lo[2])] +
           m[At(c.lo[0], c.lo[1], c.hi[2])] - m[At(c.lo[0], c.lo[1], c.lo[2])];
}

// A box's count and sums.
struct Sums {
    double w = 0, r = 0, g = 0, b = 0;
    double Spread() const { return w > 0 ? (r * r + g * g + b * b) / w : 0; }
};

Sums SumsOf(const Box& c, const Moments& m)
{
    return {Vol(c, m.w), Vol(c, m.r), Vol(c, m.g), Vol(c, m.b)};
}

double Variance(const Box& c, const Moments& m)
{
    const Sums s = SumsOf(c, m);
    return s.w > 0 ? Vol(c, m.m2) - s.Spread() : 0;
}

Moments CumulativeMoments(const std::vector<WeightedColour>& colours)
{
    Moments m;
    for (const WeightedColour& wc : colours) {
        const auto n = static_cast<double>(wc.count);
        const double r = wc.colour.r, g = wc.colour.g, b = wc.colour.b;
        const std::size_t i = At((wc.colour.r >> 3) + 1, (wc.colour.g >> 3) + 1, (wc.colour.b >> 3) + 1);
        m.w[i] += n;
        m.r[i] += n * r;
        m.g[i] += n * g;
        m.b[i] += n * b;
        m.m2[i] += n * (r * r + g * g + b * b);
    }
    for (std::vector<double>* table : {&m.w, &m.r, &m.g, &m.b, &m.m2}) {
        std::vector<double>& t = *table;
        for (int r = 1; r < Side; ++r)
            for (int g = 1; g < Side; ++g)
                for (int b = 1; b < Side; ++b)
                    t[At(r, g, b)] += t[At(r - 1, g, b)] + t[At(r, g - 1, b)] + t[At(r, g, b - 1)] -
                                      t[At(r - 1, g - 1, b)] - t[At(r - 1, g, b - 1)] - t[At(r, g - 1, b - 1)] +
                                      t[At(r - 1, g - 1, b - 1)];
    }
    return m;
}

// Cuts `box` in two at its best plane; false when no plane parts it.
bool Cut(Box& box, Box& second, const Moments& m)
{
    const Sums whole = SumsOf(box, m);
    double best = -1;
    int bestAxis = -1, bestPlane = -1;
    for (int axis = 0; axis < 3; ++axis)
        for (int plane = box.lo[static_cast<std::size_t>(axis)] + 1; plane < box.hi[static_cast<std::size_t>(axis)];
             ++plane) {
            Box lower = box;
            lower.hi[static_cast<std::size_t>(axis)] = plane;
            const Sums half = SumsOf(lower, m);
            const Sums rest{whole.w - half.w, whole.r - half.r, whole.g - half.g, whole.b - half.b};
            if (half.w <= 0 || rest.w <= 0)
                continue;
            const double score = half.Spread() + rest.Spread();
            if (score > best) {
                best = score;
                bestAxis = axis;
                bestPlane = plane;
            }
        }
    if (bestAxis < 0)
        return false;
    second = box;
    box.hi[static_cast<std::size_t>(bestAxis)] = bestPlane;
    second.lo[static_cast<std::size_t>(bestAxis)] = bestPlane;
    return true;
}

struct Centre {
    double r = 0, g = 0, b = 0;
};

// The means of at most `count` boxes of Wu's cut.
std::vector<Centre> WuCentres(const std::vector<WeightedColour>& colours, std::size_t count)
{
    const Moments m = CumulativeMoments(colours);
    std::vector<Box> boxes(1);
    std::vector<double> variance{Variance(boxes[0], m)};
    while (boxes.size() < count) {
        const auto next =
            static_cast<std::size_t>(std::max_element(variance.begin(), variance.end()) - variance.begin());
        if (variance[next] <= 0)
            break;
        Box second;
        if (!Cut(boxes[next], second, m)) {
            variance[next] = 0;
            continue;
        }
        variance[next] = boxes[next].Cells() > 1 ? Variance(boxes[next], m) : 0;
        variance.push_back(second.Cells() > 1 ? Variance(second, m) : 0);
        boxes.push_back(second);
    }
    std::vector<Centre> centres;
    for (const Box& box : boxes) {
        const Sums s = SumsOf(box, m);
        if (s.w > 0)
            centres.push_back({s.r / s.w, s.g / s.w, s.b / s.w});
    }
    return centres;
}

// ---- Refinement

double Distance(const Centre& a, PaletteColour c)
{
    const double dr = a.r - c.r, dg = a.g - c.g, db = a.b - c.b;
    return dr * dr + dg * dg + db * db;
}

// The nearest of the centres to a colour (the first of equals), found
// among the centres in order of red: the search looks outward from the
// colour's red and stops on each side where the red alone is farther than
// the best so far.
class NearestCentre {
public:
    explicit NearestCentre(const std::vector<Centre>& centres) : centres_(centres), order_(centres.size())
    {
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
            return centres[a].r < centres[b].r || (centres[a].r == centres[b].r && a < b);
        });
    }
    std::size_t operator()(PaletteColour c) const
    {
        const auto start = std::lower_bound(order_.begin(), order_.end(), static_cast<double>(c.r),
                                            [&](std::size_t i, double r) { return centres_[i].r < r; });
        std::size_t best = 0;
        double bestDistance = std::numeric_limits<double>::max();
        const auto consider = [&](std::size_t i) {
            const double dr = centres_[i].r - c.r;
            if (dr * dr > bestDistance)
                return false;
            const double d = Distance(centres_[i], c);
            if (d < bestDistance || (d == bestDistance && i < best)) {
                bestDistance = d;
                best = i;
            }
            return true;
        };
        for (auto it = start; it != order_.end() && consider(*it); ++it) {
        }
        for (auto it = start; it != order_.begin() && consider(*(it - 1)); --it) {
        }
        return best;
    }

private:
    const std::vector<Centre>& centres_;
    std::vector<std::size_t> order_;
};

// Lloyd's iterations: each colour goes to its nearest centre, each movable
// centre (those from `firstMovable` on) to the mean of its colours, until
// no centre moves by more than a hundredth or the rounds run out.
void Refine(std::vector<Centre>& centres, std::size_t firstMovable, const std::vector<WeightedColour>& colours)
{
    constexpr int Rounds = 12;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<Sums> sums(centres.size());
        std::vector<double> error(colours.size());
        const NearestCentre nearestOf(centres);
        for (std::size_t k = 0; k < colours.size(); ++k) {
            const WeightedColour& wc = colours[k];
            const std::size_t nearest = nearestOf(wc.colour);
            Sums& s = sums[nearest];
            const auto n = static_cast<double>(wc.count);
            s.w += n;
            s.r += n * wc.colour.r;
            s.g += n * wc.colour.g;
            s.b += n * wc.colour.b;
            error[k] = n * Distance(centres[nearest], wc.colour);
        }
        bool moved = false;
        for (std::size_t i = firstMovable; i < centres.size(); ++i) {
            if (sums[i].w <= 0) {
                // An entry that stands for nothing goes to the colour worst
                // served.
                const auto worst =
                    static_cast<std::size_t>(std::max_element(error.begin(), error.end()) - error.begin());
                if (error[worst] > 0) {
                    const PaletteColour c = colours[worst].colour;
                    centres[i] = {static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)};
                    error[worst] = 0;
                    moved = true;
                }
                continue;
            }
            const Centre mean{sums[i].r / sums[i].w, sums[i].g / sums[i].w, sums[i].b / sums[i].w};
            moved |=
                std::abs(mean.r - centres[i].r) + std::abs(mean.g - centres[i].g) + std::abs(mean.b - centres[i].b) >
                0.01;
            centres[i] = mean;
        }
        if (!moved)
            break;
    }
}

}  // namespace

std::size_t NearestEntry(const std::vector<PaletteColour>& palette, PaletteColour c)
{
    return NearestPaletteEntry(palette, {c.r, c.g, c.b}, [](const PaletteColour& entry) {
        return RgbLevels{entry.r, entry.g, entry.b};
    });
}

std::vector<PaletteColour> ReducedPalette(const std::vector<WeightedColour>& colours, std::size_t entries,
                                          const std::vector<PaletteColour>& reserved)
{
    std::vector<PaletteColour> palette;
    for (const PaletteColour& c : reserved)
        if (std::find(palette.begin(), palette.end(), c) == palette.end())
            palette.push_back(c);
    if (palette.size() >= entries)
        return palette;
    const std::size_t free = entries - palette.size();

    std::vector<PaletteColour> others;
    for (const WeightedColour& wc : colours)
        if (std::find(palette.begin(), palette.end(), wc.colour) == palette.end())
            others.push_back(wc.colour);
    if (others.size() <= free) {
        palette.insert(palette.end(), others.begin(), others.end());
        return palette;
    }

    std::vector<Centre> centres;
    centres.reserve(entries);
    for (const PaletteColour& c : palette)
        centres.push_back({static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)});
    const std::size_t firstMovable = centres.size();
    for (const Centre& c : WuCentres(colours, free))
        centres.push_back(c);
    // Colours that share a cell of the grid cannot be parted by the cut, so
    // it may leave entries over: they go to the colours that the entries so
    // far stand for worst, one at a time.
    if (centres.size() < firstMovable + free) {
        std::vector<double> error(colours.size());
        const NearestCentre nearestOf(centres);
        for (std::size_t i = 0; i < colours.size(); ++i)
            error[i] = static_cast<double>(colours[i].count) *
                       Distance(centres[nearestOf(colours[i].colour)], colours[i].colour);
        while (centres.size() < firstMovable + free) {
            const auto worst = static_cast<std::size_t>(std::max_element(error.begin(), error.end()) - error.begin());
            if (error[worst] <= 0)
                break;
            const PaletteColour c = colours[worst].colour;
            centres.push_back({static_cast<double>(c.r), static_cast<double>(c.g), static_cast<double>(c.b)});
            for (std::size_t i = 0; i < colours.size(); ++i)
                error[i] = std::min(error[i], static_cast<double>(colours[i].count) *
                                                  Distance(centres.back(), colours[i].colour));
        }
    }
    Refine(centres, firstMovable, colours);

    // Each entry is its mean rounded, the nearest colour a palette can hold
    // (per channel, the squared error of a fixed share of colours is least
    // at the integer nearest its mean). Rounding can leave an entry that no
    // colour is nearest to any more: it is left out, which moves no colour.
    for (std::size_t i = firstMovable; i < centres.size(); ++i) {
        // The nearest integer, a half rounded up, within 0 .. 255 (with
        // no call into the maths library, which the renderer need not load).
        const auto level = [](double v) {
            const double kept = v > 0 ? std::min(v, 255.0) : 0.0;
            const auto whole = static_cast<int>(kept);
            return static_cast<std::uint8_t>(kept - whole >= 0.5 ? whole + 1 : whole);
        };
        const PaletteColour c{level(centres[i].r), level(centres[i].g), level(centres[i].b)};
        if (std::find(palette.begin(), palette.end(), c) == palette.end())
            palette.push_back(c);
    }
    std::vector<bool> used(palette.size(), false);
    for (const WeightedColour& wc : colours)
        used[NearestEntry(palette, wc.colour)] = true;
    std::size_t kept = firstMovable;
    for (std::size_t i = firstMovable; i < palette.size(); ++i)
        if (used[i])
            palette[kept++] = palette[i];
    palette.resize(kept);
    return palette;
}
