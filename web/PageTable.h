#pragma once

#include "image/PictureFile.h"
#include "image/Rgba.h"
#include "outputs/AnimationOptions.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>

// The page's table: the effects, the output kinds, the limits and every
// range the page's controls use, as the page reads them at start.
nlohmann::ordered_json PageTable();

// "#RRGGBB", as the page's colour input writes a colour.
std::string ColourHex(const Rgba& colour);

// The words of the GIF alpha rules, in the order of GifAlpha; matte is over
// the run's matte colour.
inline constexpr auto GifAlphaWords = [] {
    std::array<const char*, std::size(GifAlphaRows)> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = GifAlphaRows[i].word;
    return words;
}();
// The sheet's data layouts by name, in the order of SheetLayout.
inline constexpr const char* SheetLayoutWords[] = {"hash", "array"};

// The largest scale the page offers. With it the largest run (192 x 192,
// every step a frame) still fits the module's memory bound.
inline constexpr int PageMaxScale = 8;
// The largest side of a picture that the page loads to show it (its row of
// ProgramLoadBounds); one that may run is far smaller. Larger pictures are
// refused from their header.
inline constexpr int PageMaxLoadSide = *LoadBoundsOf(Program::Page).maxSide;
