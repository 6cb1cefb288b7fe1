#pragma once

#include <cstddef>
#include <limits>
#include <vector>

// A colour's red, green and blue levels, 0 to 255 each.
struct RgbLevels {
    int r = 0;
    int g = 0;
    int b = 0;
};

// The index of the entry of `palette` nearest to `colour`: the smallest sum
// of squared channel differences, the lowest index among equals; 0 for an
// empty palette. `levelsOf(entry)` gives an entry's RgbLevels, so that the
// bitmap's packed colours and the quantiser's palette share the one search.
template <class Entry, class LevelsOf>
std::size_t NearestPaletteEntry(const std::vector<Entry>& palette, RgbLevels colour, LevelsOf levelsOf)
{
    std::size_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // A partial sum already as large as the best cannot win, and an
        // exact match cannot be beaten.
        const RgbLevels entry = levelsOf(palette[i]);
        const int dr = entry.r - colour.r;
        int distance = dr * dr;
        if (distance >= bestDistance)
            continue;
        const int dg = entry.g - colour.g;
        distance += dg * dg;
        if (distance >= bestDistance)
            continue;
        const int db = entry.b - colour.b;
        distance += db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}
