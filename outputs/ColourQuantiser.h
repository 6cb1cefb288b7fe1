#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An RGB colour of a reduced palette.
struct PaletteColour {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    friend bool operator==(const PaletteColour&, const PaletteColour&) = default;
};

// A colour of a picture and how many pixels show it.
struct WeightedColour {
    PaletteColour colour;
    std::uint64_t count = 0;
};

// At most `entries` colours that stand for `colours` with the least squared
// error: Wu's variance-minimising cut of the colour cube into boxes (on a
// 32-level grid per channel), each box's mean then refined by k-means over
// the exact colours weighted by their counts, and rounded. `colours` that
// fit in the entries are the palette exactly. The `reserved` colours come
// first, exactly as given, and take part in the refinement as fixed
// entries; every other entry is the NearestEntry of at least one of
// `colours`. No colour appears twice.
std::vector<PaletteColour> ReducedPalette(const std::vector<WeightedColour>& colours, std::size_t entries,
                                          const std::vector<PaletteColour>& reserved = {});

// The index of the entry of `palette` nearest to `c` (squared RGB distance;
// the first of equals). `palette` must not be empty.
std::size_t NearestEntry(const std::vector<PaletteColour>& palette, PaletteColour c);
